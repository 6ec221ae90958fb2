#include "KwMessageThreadGate.h"

#include "KwEntryLimits.h"
#include "entry/KwQuietMessageLoop.h"

#include <deque>

#include <sys/eventfd.h>
#include <unistd.h>

namespace
{
// Gates whose instance has its window open: the message thread runs only in the host's calls.
std::atomic<int> gatesWithMessageThreadInHostCalls { 0 };
} // namespace

class KwMessageThreadGate::Job : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Job>;

    enum State
    {
        waiting,
        running,
        finished,
        givenUp,
    };

    Job (std::shared_ptr<Shared> sharedIn, std::function<void()> workIn, IfGivenUp ifGivenUpIn, State initialState)
        : shared (std::move (sharedIn)), work (std::move (workIn)), ifGivenUp (ifGivenUpIn), state (initialState)
    {
    }

    void runOnMessageThread();

    // Called by the caller once its wait has run out: true when the job had not started, so
    // it now belongs to the message thread alone.
    bool giveUp();

    // The gate closed before the message thread came to it.
    void drop() { finish(); }

    juce::WaitableEvent done { true };

private:
    void finish()
    {
        // The work's captures go with it on the message thread, not with the last reference.
        work = nullptr;
        state.store (finished);
        done.signal();
    }

    std::shared_ptr<Shared> shared;
    std::function<void()> work;
    const IfGivenUp ifGivenUp;
    std::atomic<int> state;
};

struct KwMessageThreadGate::Shared
{
    ~Shared()
    {
        if (wakeFd >= 0)
            ::close (wakeFd);
    }

    // Held while work runs, and by close(); no waiting caller ever takes it.
    juce::CriticalSection runLock;
    bool open = true;
    // Posted work whose caller gave up before the message thread started it.
    std::atomic<int> givenUpJobs { 0 };

    // Work waiting for the message thread, oldest first, and the descriptor that wakes its
    // event loop while any waits. Registered with the loop on the first post.
    juce::CriticalSection queueLock;
    std::deque<Job::Ptr> queue;
    int wakeFd = -1;
    bool registered = false;
    bool closed = false;

    void wake() const
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write (wakeFd, &one, sizeof (one));
    }

    // The event loop calls this once per round while the descriptor is readable: one job a
    // round, so the loop gets round to everything else (and back to its caller) in between.
    static void serveOne (const std::shared_ptr<Shared>& self)
    {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto got = ::read (self->wakeFd, &count, sizeof (count));

        Job::Ptr job;
        {
            const juce::ScopedLock lock (self->queueLock);
            if (! self->queue.empty())
            {
                job = std::move (self->queue.front());
                self->queue.pop_front();
            }
            if (! self->queue.empty())
                self->wake();
        }
        if (job != nullptr)
            job->runOnMessageThread();
    }
};

void KwMessageThreadGate::Job::runOnMessageThread()
{
    int expected = waiting;
    if (! state.compare_exchange_strong (expected, running))
    {
        shared->givenUpJobs.fetch_sub (1);
        state.store (running);
        if (ifGivenUp == IfGivenUp::drop)
        {
            finish();
            return;
        }
    }

    {
        const juce::ScopedLock lock (shared->runLock);
        if (shared->open)
            work();
    }
    finish();
}

bool KwMessageThreadGate::Job::giveUp()
{
    // Counted before the exchange, so the message thread's count-down never comes first.
    shared->givenUpJobs.fetch_add (1);
    int expected = waiting;
    if (state.compare_exchange_strong (expected, givenUp))
        return true;
    shared->givenUpJobs.fetch_sub (1);
    return false;
}

KwMessageThreadGate::KwMessageThreadGate()
    : shared (std::make_shared<Shared>()), waitLimitMs (kwvst2::limits::messageThreadWorkMs)
{
}

KwMessageThreadGate::~KwMessageThreadGate()
{
    setMessageThreadRunsInHostCalls (false);
    close();
}

void KwMessageThreadGate::setMessageThreadRunsInHostCalls (bool runsInHostCalls)
{
    if (messageThreadRunsInHostCalls.exchange (runsInHostCalls) != runsInHostCalls)
        gatesWithMessageThreadInHostCalls.fetch_add (runsInHostCalls ? 1 : -1);
}

bool KwMessageThreadGate::run (std::function<void()> work, IfGivenUp ifGivenUp)
{
    if (isMessageThread())
    {
        const juce::ScopedLock lock (shared->runLock);
        if (shared->open)
            work();
        return true;
    }

    if (postsWithoutWaiting())
    {
        postWithoutWaiting (std::move (work), ifGivenUp);
        return false;
    }

    Job::Ptr job (new Job (shared, std::move (work), ifGivenUp, Job::waiting));
    if (! post (job))
        return false; // the message manager is shutting down and will dispatch nothing more

    const int limit = waitLimitMs.load();
    if (job->done.wait (limit))
        return true;
    if (job->giveUp())
        return false;

    // The message thread started it just as the limit ran out; it may itself be waiting on
    // this thread, so it gets one more limit and no more.
    return job->done.wait (limit);
}

// Work that must run is queued behind what is already waiting; work that may be dropped is not
// asked for.
void KwMessageThreadGate::postWithoutWaiting (std::function<void()> work, IfGivenUp ifGivenUp)
{
    if (ifGivenUp != IfGivenUp::runLater)
        return;
    shared->givenUpJobs.fetch_add (1);
    Job::Ptr job (new Job (shared, std::move (work), ifGivenUp, Job::givenUp));
    if (! post (job))
        shared->givenUpJobs.fetch_sub (1);
}

bool KwMessageThreadGate::post (Job::Ptr job)
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return false;

    const juce::ScopedLock lock (shared->queueLock);
    if (shared->closed)
        return false;

    if (! shared->registered)
    {
        shared->wakeFd = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (shared->wakeFd < 0)
            return false;
        // The loop holds the shared part, not the gate: a round already under way when the
        // gate closes finds an empty queue.
        juce::LinuxEventLoop::registerFdCallback (shared->wakeFd, [s = shared] (int) { Shared::serveOne (s); });
        KwQuietMessageLoop::watchNewDescriptors();
        shared->registered = true;
    }

    shared->queue.push_back (std::move (job));
    shared->wake();
    return true;
}

bool KwMessageThreadGate::isMessageThread()
{
    // Without a message manager no message thread exists to race with.
    return juce::MessageManager::getInstanceWithoutCreating() == nullptr || juce::MessageManager::existsAndIsCurrentThread();
}

void KwMessageThreadGate::close()
{
    {
        const juce::ScopedLock lock (shared->runLock);
        shared->open = false;
    }

    std::deque<Job::Ptr> unserved;
    {
        const juce::ScopedLock lock (shared->queueLock);
        if (shared->closed)
            return;
        shared->closed = true;
        std::swap (unserved, shared->queue);
        if (shared->registered)
            juce::LinuxEventLoop::unregisterFdCallback (shared->wakeFd);
    }
    for (auto& job : unserved)
        job->drop();
}

// When the message thread has not yet taken what it was given, waiting again would only add
// another limit.
bool KwMessageThreadGate::postsWithoutWaiting() const
{
    return ! isMessageThread() && (isMessageThreadBehind() || gatesWithMessageThreadInHostCalls.load() > 0);
}

bool KwMessageThreadGate::isMessageThreadBehind() const
{
    return getNumJobsBehind() > 0;
}

int KwMessageThreadGate::getNumJobsBehind() const
{
    return shared->givenUpJobs.load();
}
