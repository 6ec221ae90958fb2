#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "KwDesignSize.h"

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
    // The window size at a scale of the design size (single-precision product, truncated).
    static juce::Rectangle<int> sizeAtScale (float scale);
    // Whether the Resize menu offers a step on a screen whose usable area is `screen` (empty when
    // unknown): only a window that fits it, so that its corner and status strip stay in reach.
    // The smallest step always.
    static bool offersStep (int step, juce::Rectangle<int> screen);

    void resizeStart() override { userResizing = true; }
    void resizeEnd() override { userResizing = false; }

    bool isUserResizing() const noexcept { return userResizing; }

private:
    bool userResizing = false;
};
