#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The status line at the bottom of the window: it shows the tooltip of whatever lies under the
// mouse, and empties as soon as the mouse leaves a control. It follows the pointer by the mouse
// events of the window it watches rather than by polling where the pointer is (a round trip to
// the X server each time), so a resting pointer costs it nothing.
class TooltipComponent : public juce::Label,
                         private juce::FocusChangeListener,
                         private juce::AsyncUpdater,
                         private juce::Timer
{
public:
    TooltipComponent();
    ~TooltipComponent() override;

    // Follows the mouse events of the window and everything in it, until `stopWatching`.
    void watch (juce::Component& window);
    void stopWatching();

    // The text a component offers, or nothing while a modal component keeps the mouse from it.
    virtual juce::String getTipFor (juce::Component* component);
    // The tip for the component the mouse was last seen over, given where the pointer is now:
    // nothing once the pointer has left it, however that happened.
    juce::String getTipAt (juce::Component* lastUnderMouse, juce::Point<float> pointerOnScreen);
    // An empty line, until the pointer is seen over a control again.
    void clearTip();

    void paint (juce::Graphics&) override;

private:
    // The events of the watched window, kept apart from the label's own mouse handling.
    struct PointerWatch : public juce::MouseListener
    {
        explicit PointerWatch (TooltipComponent& l) : line (l) {}
        void mouseEnter (const juce::MouseEvent& e) override { line.pointerSeen (e); }
        void mouseExit (const juce::MouseEvent& e) override { line.pointerSeen (e); }
        void mouseMove (const juce::MouseEvent& e) override { line.pointerSeen (e); }
        void mouseDown (const juce::MouseEvent& e) override { line.pointerSeen (e); }
        void mouseDrag (const juce::MouseEvent& e) override { line.pointerSeen (e); }
        void mouseUp (const juce::MouseEvent& e) override { line.pointerSeen (e); }
        void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails&) override { line.pointerSeen (e); }
        TooltipComponent& line;
    };

    void pointerSeen (const juce::MouseEvent& e);
    void showTip (const juce::String& tip);
    // A modal component that opens or closes moves the focus: the tip under the pointer may go
    // or come back without the pointer moving.
    void globalFocusChanged (juce::Component*) override;
    // Where the pointer really is now, asked of the window system: for a window shown again or
    // uncovered, which sends no mouse event when the pointer went elsewhere meanwhile.
    void handleAsyncUpdate() override;
    // Asked again while the window system has no answer in time (a busy X server, or one held by
    // another client): it then gives the place the pointer was last seen at, where a tip from
    // before the window was hidden would stay until the pointer came back.
    void timerCallback() override;
    static constexpr int askAgainMs = 50;

    PointerWatch pointerWatch { *this };
    juce::Component::SafePointer<juce::Component> watched;
    juce::Point<float> lastPointer;
    // Set by a new text of the line's own, whose paint then needs no look at the pointer.
    bool ownRepaint = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TooltipComponent)
};
