#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The window's size limits and aspect ratio, which also knows when the corner resizer is under
// the user's hand: the resizer announces the start and end of each drag to its constrainer, and
// only a size the user chose is kept for the next window.
class KwCornerResizeRules : public juce::ComponentBoundsConstrainer
{
public:
    void resizeStart() override { userResizing = true; }
    void resizeEnd() override { userResizing = false; }

    bool isUserResizing() const noexcept { return userResizing; }

private:
    bool userResizing = false;
};
