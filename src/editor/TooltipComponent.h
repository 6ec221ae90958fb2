#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The status line at the bottom of the window: it shows the tooltip of whatever lies under the
// mouse, polled rather than hovered, so the line empties as soon as the mouse leaves a control.
class TooltipComponent : public juce::Label,
                         public juce::Timer
{
public:
    static constexpr int pollIntervalMs = 123;

    TooltipComponent();
    ~TooltipComponent() override;

    void timerCallback() override;
    // The text a component offers, or nothing while a modal component keeps the mouse from it.
    virtual juce::String getTipFor (juce::Component* component);
    // The tip for the component the mouse was last seen over, given where the pointer is now:
    // nothing once the pointer has left it, however that happened.
    juce::String getTipAt (juce::Component* lastUnderMouse, juce::Point<float> pointerOnScreen);
    // An empty line, until the pointer is seen over a control again.
    void clearTip();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TooltipComponent)
};
