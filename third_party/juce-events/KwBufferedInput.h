// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <vector>

// A descriptor's reader may already hold input that it read off the descriptor: the X library
// reads the events that come before the answer to any query (the pointer's place, the input
// focus, a window's parent) into a queue of its own. The descriptor then stays quiet, and a loop
// that only polls it leaves those events waiting for the next one the server sends: a button's
// release read by a timer's query left a drop undone until the pointer moved. The run loops ask
// here before they sleep and run the callback of a descriptor whose reader holds input.
namespace juce::KwBufferedInput
{
// `holdsInput` is asked on the thread that runs the loop, never under the run loop's lock.
void watch (int fd, std::function<bool()> holdsInput);
void unwatch (int fd);

// The watched descriptors whose readers hold input now.
std::vector<int> descriptorsHoldingInput();
} // namespace juce::KwBufferedInput
