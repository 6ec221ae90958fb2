// The one way the entry waits for something another thread does: until it is done or a deadline
// has passed, looking again and again without a lock or a condition to be woken by (the other
// side is an audio thread's atomic step, a thread's end, a call leaving).
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <thread>

namespace kwvst2
{
using WaitClock = std::chrono::steady_clock;

// What is waited for is usually over within tens of microseconds, less than one short sleep takes
// with the kernel's timer slack: the first fraction of a millisecond only yields, then short sleeps.
constexpr std::chrono::microseconds boundedWaitYieldTime { 300 };
constexpr std::chrono::microseconds boundedWaitStep { 50 };

// True once isDone() is; false when the deadline passed first (isDone() is asked at least once).
template <typename IsDone>
bool waitUntil (WaitClock::time_point deadline, IsDone&& isDone)
{
    const auto yieldUntil = WaitClock::now() + boundedWaitYieldTime;
    while (! isDone())
    {
        const auto now = WaitClock::now();
        if (now >= deadline)
            return false;
        if (now < yieldUntil)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for (boundedWaitStep);
    }
    return true;
}

template <typename IsDone>
bool waitFor (int limitMs, IsDone&& isDone)
{
    return waitUntil (WaitClock::now() + std::chrono::milliseconds (limitMs), isDone);
}
} // namespace kwvst2
