#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The window's size limits and aspect ratio, which also knows when the corner resizer is under
// the user's hand: the resizer announces the start and end of each drag to its constrainer, and
// only a size the user chose is kept for the next window.
class KwCornerResizeRules : public juce::ComponentBoundsConstrainer
{
public:
    // The smallest window either way of sizing it reaches, the corner resizer and the Resize
    // menu's first step: below it unit names, the top bar and band titles cannot be read.
    static constexpr float smallestScale = 0.5f;
    // The Resize menu's steps above it.
    static constexpr float scaleStep = 0.1f;

    static constexpr float scaleOfStep (int step) noexcept { return smallestScale + scaleStep * (float) step; }

    void resizeStart() override { userResizing = true; }
    void resizeEnd() override { userResizing = false; }

    bool isUserResizing() const noexcept { return userResizing; }

private:
    bool userResizing = false;
};
