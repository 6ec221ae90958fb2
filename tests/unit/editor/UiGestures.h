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
} // namespace kwtest
