#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Mouse gestures delivered straight to a component, without a window or a pointer: enough for a
// slider to run its own drag road (snapping, pop-ups) in a headless test.
namespace kwtest
{
inline juce::MouseEvent mouseEventAt (juce::Component& target, juce::Point<float> position, juce::Point<float> downAt,
                                      juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now,
                             downAt, now, 1, false);
}

// Presses at the centre, moves up by upPixels, releases.
inline void dragUp (juce::Component& target, float upPixels)
{
    const auto centre = target.getLocalBounds().getCentre().toFloat();
    const auto end = centre.translated (0.0f, -upPixels);
    target.mouseDown (mouseEventAt (target, centre, centre));
    target.mouseDrag (mouseEventAt (target, end, centre));
    target.mouseUp (mouseEventAt (target, end, centre, {}));
}

// Presses the slider at its centre and releases it; returns where its value pop-up was shown
// while pressed (the plug-in window when pop-ups are on), or nullptr when none was.
inline juce::Component* popupParentAfterPress (juce::Slider& knob)
{
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    knob.mouseDown (mouseEventAt (knob, centre, centre));
    auto* popup = knob.getCurrentPopupDisplay();
    auto* parent = popup != nullptr ? popup->getParentComponent() : nullptr;
    knob.mouseUp (mouseEventAt (knob, centre, centre, {}));
    return parent;
}
} // namespace kwtest
