// How the plug-in waits for one of the framework's threads to end once it has been woken and
// asked to: the framework's own waits look in 2 ms sleeps, and these waits run inside a host's
// call (the last instance's close, a window call).
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "KwBoundedWait.h"
#include "KwEntryLimits.h"

#include <cerrno>
#include <sys/syscall.h>
#include <unistd.h>

namespace kwvst2
{
// Returns once isRunning() is false, or when the limit has passed: a thread still busy with a long
// piece of work is left to the framework's own wait.
template <typename IsRunning>
void awaitThreadEnd (IsRunning&& isRunning)
{
    waitFor (limits::threadEndMs, [&] { return ! isRunning(); });
}

// The kernel's id of the calling thread, which a thread of the plug-in's notes as it starts.
inline long currentKernelThreadId() noexcept
{
    return ::syscall (SYS_gettid);
}

// A thread the framework reports ended has only marked itself so: it still returns through the
// library's code, which a host may unmap as soon as the plug-in's last call returns (a crash in
// no function at all). Returns once the kernel has no thread of that id left in the process, or
// when the limit has passed. Only for a thread already reported ended.
inline void awaitKernelThreadGone (long kernelId)
{
    if (kernelId <= 0)
        return;
    const auto process = ::getpid();
    waitFor (limits::threadEndMs, [&] { return ::syscall (SYS_tgkill, process, kernelId, 0) != 0 && errno == ESRCH; });
}
} // namespace kwvst2
