// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A descriptor's reader may already hold input that it read off the descriptor: the X library
// reads the events that come before the answer to any query (the pointer's place, the input
// focus, a window's parent) into a queue of its own. The descriptor then stays quiet, and a loop
// that only polls it leaves those events waiting for the next one the server sends: a button's
// release read by a timer's query left a drop undone until the pointer moved. The run loops ask
// here before they sleep and run the callback of the descriptor when its reader holds input.
namespace juce::KwBufferedInput
{
// One reader is watched, the X display's. `holdsInput` is asked on the thread that runs the loop
// (the message thread, which also watches and unwatches), never under the run loop's lock.
void watch (int fd, bool (*holdsInput)());
void unwatch();

// The watched descriptor when its reader holds input now, else -1.
int descriptorHoldingInput();
} // namespace juce::KwBufferedInput
