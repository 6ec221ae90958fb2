#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Repaints, in the plug-in's other windows, what a window of the desktop uncovers when it closes
// (a menu, a sub-menu, an alert, a chooser). Without a compositor the screen keeps the closed
// window's picture there until the window below repaints, and the framework reads the server's
// request for that (an Expose event) only with the next event that reaches its connection: its
// own close of a window waits for the server (XSync), which takes the request off the
// connection into the X library's queue, where nothing looks until the pointer moves. With a
// compositor the repaint costs one paint of that area. Message thread only.
namespace KwUncoveredRepaint
{
// From now on, when `window` is hidden or deleted while it is on the desktop, the area it
// covered is repainted in every other window of the desktop that it overlapped.
void whenClosed (juce::Component& window);
} // namespace KwUncoveredRepaint
