// How the plug-in waits for one of the framework's threads to end once it has been woken and
// asked to: the framework's own waits look in 2 ms sleeps, and these waits run inside a host's
// call (the last instance's close, a window call).
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <thread>

namespace kwvst2
{
// A woken thread ends within tens of microseconds, less than one short sleep takes with the
// kernel's timer slack, so the first fraction of a millisecond only yields.
constexpr std::chrono::microseconds threadEndYieldTime { 300 };
constexpr std::chrono::microseconds threadEndStep { 50 };
// A thread still busy with a long piece of work after this is left to the framework's own wait.
constexpr std::chrono::milliseconds threadEndLimit { 20 };

// Returns once isRunning() is false, or when the limit has passed.
template <typename IsRunning>
void awaitThreadEnd (IsRunning&& isRunning)
{
    const auto start = std::chrono::steady_clock::now();
    while (isRunning())
    {
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited >= threadEndLimit)
            break;
        if (waited < threadEndYieldTime)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for (threadEndStep);
    }
}
} // namespace kwvst2
