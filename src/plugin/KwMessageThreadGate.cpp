#include "KwMessageThreadGate.h"

struct KwMessageThreadGate::Shared
{
    // Held while work runs, and by close(); no waiting caller ever takes it.
    juce::CriticalSection runLock;
    bool open = true;
    // Posted work whose caller gave up before the message thread started it.
    std::atomic<int> givenUpJobs { 0 };
};

class KwMessageThreadGate::Job : public juce::CallbackMessage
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

    void messageCallback() override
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

    // Called by the caller once its wait has run out: true when the job had not started, so
    // it now belongs to the message thread alone.
    bool giveUp()
    {
        // Counted before the exchange, so the message thread's count-down never comes first.
        shared->givenUpJobs.fetch_add (1);
        int expected = waiting;
        if (state.compare_exchange_strong (expected, givenUp))
            return true;
        shared->givenUpJobs.fetch_sub (1);
        return false;
    }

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

KwMessageThreadGate::KwMessageThreadGate() : shared (std::make_shared<Shared>())
{
}

KwMessageThreadGate::~KwMessageThreadGate()
{
    close();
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
    if (! job->post())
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
    if (! job->post())
        shared->givenUpJobs.fetch_sub (1);
}

bool KwMessageThreadGate::isMessageThread()
{
    // Without a message manager no message thread exists to race with.
    return juce::MessageManager::getInstanceWithoutCreating() == nullptr || juce::MessageManager::existsAndIsCurrentThread();
}

void KwMessageThreadGate::close()
{
    const juce::ScopedLock lock (shared->runLock);
    shared->open = false;
}

// When the message thread has not yet taken what it was given, waiting again would only add
// another limit.
bool KwMessageThreadGate::postsWithoutWaiting() const
{
    return ! isMessageThread() && (isMessageThreadBehind() || messageThreadRunsInHostCalls.load());
}

bool KwMessageThreadGate::isMessageThreadBehind() const
{
    return getNumJobsBehind() > 0;
}

int KwMessageThreadGate::getNumJobsBehind() const
{
    return shared->givenUpJobs.load();
}
