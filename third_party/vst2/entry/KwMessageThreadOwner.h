// One owner at a time of the process's message thread, among the host's threads.
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Why: on Linux the framework's wrapper makes the calling host thread the process's message thread
// in its window calls and its idle call, and every instance of the library shares that one
// thread. Two host threads in such calls at once (a worker closing one instance's window while
// the GUI thread idles another's) would both run the plug-in's messages and windows: one painted
// an editor the other was freeing. Which thread is the message thread changes only under this
// hold, and the host threads that ask it (creation, every close) hold it too; the framework's own
// message thread is stopped and started only inside it.
//
// A host thread is the message thread only during its hold: while a window stays open (the
// framework's own message thread stopped), the outermost hold hands the message thread, as it
// ends, to a parked thread of the library that runs nothing. Messages posted meanwhile wait for
// the next window or idle call; only a close handed over (see keepCalling) has the parked thread
// run them, taking its turn for the owner as an idle call does, when no host call has. Otherwise the host thread would stay the message thread after its
// call: its next close would skip the message manager's lock, its next restore would run the
// plug-in's messages inline beside the GUI thread's idle call.
//
// A holder may need it again inside (a close made from a callback of a window call): holds nest
// on one thread.
//
// Waiters are served in the order they came, each handed the owner by the hold before it, so
// that no call that waits longer is overtaken by one that comes later (an idle call, a close):
// on a busy machine a timed mutex's barging left creations waiting behind dozens of later holds
// until their limit. A waiter that gives up leaves the queue without holding up the ones behind.
#pragma once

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

        struct UntilStuck
        {
        };
        // Waits its turn as long as the holds before it make progress; false only once the
        // holder has been inside one call of the host's callback for limits::windowCallOwnerMs
        // (stuck: the host blocks it).
        explicit Hold (UntilStuck) noexcept;
        ~Hold();
        explicit operator bool() const noexcept { return held; }

    private:
        bool held = false;

        Hold (const Hold&) = delete;
        Hold& operator= (const Hold&) = delete;
    };

    // Around a call of the host's callback, on any thread: a holder of the owner that stays
    // inside one is the host's to end, and past the limit a waiting creation or window call gives
    // up on it. Nothing but a thread-local's look on a thread that holds nothing (the audio thread).
    class HostCallback
    {
    public:
        HostCallback() noexcept;
        ~HostCallback();

    private:
        const bool counted;

        HostCallback (const HostCallback&) = delete;
        HostCallback& operator= (const HostCallback&) = delete;
    };

    // The parked thread calls work, holding nothing, about every periodMs until it returns true;
    // a call of this meanwhile (the same work) has it called again soon even when it returned true.
    // One work at a time: the close's.
    static void keepCalling (bool (*work)(), int periodMs);
    // Until no work runs on the parked thread, and none is called after: at exit, before the
    // statics the work touches go.
    static void stopCalling();

    // Makes the parked thread's keeper now, so that it outlives an exit handler registered after
    // this call: the process's statics and exit handlers end in the reverse order of their making.
    static void outliveExitHandlersRegisteredNext();
};
} // namespace kwvst2
