// One owner at a time of the process's message thread, among the host's threads.
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Why: on Linux the framework's wrapper makes the calling host thread the process's message thread
// in its window calls and its idle call, and every instance of the library shares that one
// thread. Two host threads in such calls at once (a worker closing one instance's window while
// the GUI thread idles another's) would both run the plug-in's messages and windows: one painted
// an editor the other was freeing. Every road here that makes a host thread the message thread
// holds this first; the framework's own message thread is stopped by the framework before any
// host thread takes its place.
//
// A holder may need it again inside (a close made from a callback of a window call): holds nest
// on one thread. A close that cannot have it in time is handed to the holder, which runs it as its
// outermost hold ends, still holding it.
#pragma once

#include "KwHostCalls.h"

namespace kwvst2
{
class MessageThreadOwner
{
public:
    class Hold
    {
    public:
        // Waits for the owner at most this long; false when it could not be had.
        explicit Hold (int waitLimitMs) noexcept;
        ~Hold();
        explicit operator bool() const noexcept { return held; }

    private:
        bool held = false;

        Hold (const Hold&) = delete;
        Hold& operator= (const Hold&) = delete;
    };

    // Runs a handed-over close while holding the message thread.
    using Runner = void (*) (HostCalls::Ticket);
    static void setRunner (Runner runner) noexcept;

    // The close runs when the present owner's outermost hold ends, or on this thread at once if
    // that hold ended meanwhile.
    static void handOver (HostCalls::Ticket ticket);
};
} // namespace kwvst2
