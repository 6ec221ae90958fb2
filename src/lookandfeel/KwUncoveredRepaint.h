#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Repaints, in the plug-in's other windows, what a window of the desktop uncovers when it closes
// (a menu, a sub-menu, an alert, a chooser). Without a compositor the screen keeps the closed
// window's picture there until the window below repaints. Repainting at the close does not wait
// for the server's request for that (an Expose event), which the framework's own close of the
// window reads off the connection while it waits for the server (XSync), to be handled in a
// later round of the run loop. With a compositor the repaint costs one paint of that area.
// Message thread only.
namespace KwUncoveredRepaint
{
// From now on, when `window` is hidden or deleted while it is on the desktop, the area it
// covered is repainted in every other window of the desktop that it overlapped.
void whenClosed (juce::Component& window);

// Runs `startDrag` (the framework's startDragging with its picture on the desktop, so that it
// may be dragged over other windows). The picture, and the copy of it that the framework fades
// out or slides back after the drop, leave nothing of themselves where they stood: the drop
// comes with the pointer held still, and nothing else makes the window below repaint. Once they
// are gone, the control under the resting pointer is hovered (its look, its tip in the status
// line) as a move of the pointer would hover it.
void dragWithoutTrace (const std::function<void()>& startDrag);
} // namespace KwUncoveredRepaint
