#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

// Runs work that touches the state tree, the juce::Values and their listeners on the plug-in's
// message thread, whichever thread asks for it. On the message thread the work runs at once;
// any other thread posts it and waits for it, for a bounded time only.
//
// On Linux the framework's VST2 wrapper hands the host's chunk calls to us on the host's own
// thread, while the plug-in's message thread (the wrapper's shared message thread, or the
// host's GUI thread while an editor is open) runs our timers, the parameter store's timer,
// the value notifications and the editor. The framework's tree, values and listener lists are
// not thread-safe, so the state must change on that one thread. We do not take the message
// manager's lock from the host's thread: the message thread may be waiting on that very
// thread (a host that holds its own lock across the chunk call and takes it again in an
// automation or display callback we make from the message thread; a host GUI thread that
// waits for its worker while it is our message thread), and a lock that waits for it would
// then never be granted. Making the host's thread the message thread for the call, as the
// wrapper does for its editor calls, waits for the message thread to stop without a limit and
// does nothing at all while an editor is open. So:
//  - the waiting thread holds no lock of ours, and the message thread never waits for it;
//  - the waiting thread gives up after the limit, so a message thread that waits on it is
//    released when the limit passes: no cycle of waits can be endless;
//  - work given up on still runs later on the message thread when it is of the kind that
//    must (a restore), or is dropped (a save whose caller has taken another answer);
//  - once the message thread has been seen to be behind, further callers do not wait until it
//    has caught up, so a stalled message thread costs one limit, not one per call. A host GUI
//    thread that blocks on its worker again each time it has caught up still costs one limit
//    per round: hence a short limit.
// The only unbounded wait is close(), which waits for work running at that moment; the
// framework destroys a processor on the message thread or under the message manager's lock,
// when no work of ours can be running.
//
// Posted work does not go through the framework's message queue: on Linux the message thread
// empties that queue in one go, messages posted meanwhile included, so host threads that post
// again as soon as their last work is done would keep it there for good (a window that never
// repaints, a dispatch loop that never returns). The gate has a wake-up descriptor of its own
// in the message thread's event loop instead, and runs one piece of work each time the loop
// comes round to it.
class KwMessageThreadGate
{
public:
    // What happens to posted work that its caller stopped waiting for.
    enum class IfGivenUp
    {
        runLater,
        drop,
    };

    // True on the message thread, and anywhere while no message manager exists.
    static bool isMessageThread();

    KwMessageThreadGate();
    ~KwMessageThreadGate();

    // True when the work has run by the time this returns. Work that is posted captures what
    // it needs by value: it may run after its caller has returned.
    bool run (std::function<void()> work, IfGivenUp ifGivenUp);

    // Work not yet started never runs from here on; work running now is waited for.
    void close();

    // True while work that a caller gave up on waits for the message thread.
    bool isMessageThreadBehind() const;
    // How many such pieces of work wait.
    int getNumJobsBehind() const;

    // True when run() called on this thread now would post its work and return at once.
    bool postsWithoutWaiting() const;

    void setWaitLimitMs (int milliseconds) { waitLimitMs.store (juce::jmax (1, milliseconds)); }

    // While set, the message thread runs only inside the host's own calls to the plug-in (on
    // Linux the framework's wrapper hands it to the host's GUI thread while a window is open,
    // and runs our messages in the host's idle calls). A host that makes one call to a plug-in
    // at a time, as the framework's own hosting does, cannot make that idle call while its
    // other thread waits here: callers then post their work without waiting at all. The message
    // thread is one for the whole process: while any gate has this set (any instance's window
    // is open), every gate's callers post without waiting, those of instances without a window
    // too. Set and cleared on the message thread.
    void setMessageThreadRunsInHostCalls (bool runsInHostCalls);

private:
    struct Shared;
    class Job;

    std::shared_ptr<Shared> shared;
    // The entry's limit for a host thread's work on the message thread, unless a test sets another.
    std::atomic<int> waitLimitMs;
    // Whether this gate counts in the process's number of gates that have it set.
    std::atomic<bool> messageThreadRunsInHostCalls { false };

    void postWithoutWaiting (std::function<void()> work, IfGivenUp ifGivenUp);
    // False when no message thread will ever take the job (no message manager, gate closed).
    bool post (juce::ReferenceCountedObjectPtr<Job> job);

    JUCE_DECLARE_NON_COPYABLE (KwMessageThreadGate)
};
