// The end of the host's idle call that is running the plug-in's messages, for the work inside one
// message that can stop early and go on in the next one: the round of posted messages, the timers'
// round, a window's paint and the image it sends to the X server.
// One message that ran on past the call's end kept every other plug-in window of a host that idles
// its windows in turn on one thread waiting.
// The deadline is one for the whole process, not one per thread or per instance: every thread
// that asks reads the running idle call's end. That is right only because one thread at a time
// holds the message thread's owner (KwMessageThreadOwner), only the holder in its idle call sets
// the deadline, and only a holder runs the plug-in's messages and paints while a window is open:
// whoever asks during the call is the thread whose call it is. A second thread running the
// plug-in's messages beside an idle call would stop its work at that call's end, and two idle
// calls at once would end each other's deadline.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>

namespace kwvst2
{
class MessageDeadline
{
public:
    using Clock = std::chrono::steady_clock;

    // For the length of one idle call, on the thread that runs the messages.
    class Scope
    {
    public:
        explicit Scope (Clock::time_point endOfCall) noexcept { end.store (endOfCall.time_since_epoch().count()); }
        ~Scope() { end.store (none); }
        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;
    };

    // Whether work that takes this long still ends within the running idle call; always true
    // outside one (the plug-in's own message thread, a host that paints without idle calls).
    static bool leavesTimeFor (Clock::duration work) noexcept
    {
        const auto e = end.load();
        return e == none || (Clock::now() + work).time_since_epoch().count() <= e;
    }

    static bool passed() noexcept { return ! leavesTimeFor (Clock::duration::zero()); }

    static bool inIdleCall() noexcept { return end.load() != none; }

private:
    static constexpr Clock::rep none = 0;
    static inline std::atomic<Clock::rep> end { none };
};
} // namespace kwvst2
