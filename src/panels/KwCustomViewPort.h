#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The band column's scrolling view. Scroll positions are reported from its scroll bar, so a
// change of the visible area itself needs no handling.
class KwCustomViewPort : public juce::Viewport
{
public:
    KwCustomViewPort() = default;
    void visibleAreaChanged (const juce::Rectangle<int>&) override;
};
