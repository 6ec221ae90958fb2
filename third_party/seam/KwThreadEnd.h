// How the plug-in waits for one of the framework's threads to end once it has been woken and
// asked to: the framework's own waits look in 2 ms sleeps, and these waits run inside a host's
// call (the last instance's close, a window call).
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "KwBoundedWait.h"
#include "KwEntryLimits.h"

namespace kwvst2
{
// Returns once isRunning() is false, or when the limit has passed: a thread still busy with a long
// piece of work is left to the framework's own wait.
template <typename IsRunning>
void awaitThreadEnd (IsRunning&& isRunning)
{
    waitFor (limits::threadEndMs, [&] { return ! isRunning(); });
}
} // namespace kwvst2
