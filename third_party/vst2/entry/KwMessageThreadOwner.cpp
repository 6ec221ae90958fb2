#include "KwMessageThreadOwner.h"

#include "KwMessageThreadHandOver.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace kwvst2
{
namespace
{
std::timed_mutex& ownership()
{
    static std::timed_mutex mutex;
    return mutex;
}

// Holds of the owner open on this thread (initial-exec, as the entry's other thread-locals).
__attribute__ ((tls_model ("initial-exec"))) thread_local int holdDepth = 0;

// The message thread between holds while the framework's own is stopped. Started at the first
// hold that ends with a window open, so that a session without windows never has it; the
// library's unloading ends it. It is woken only to start and to end: the holder names it the
// message thread by its id.
class ParkedMessageThread
{
public:
    static ParkedMessageThread& get()
    {
        static ParkedMessageThread parked;
        return parked;
    }

    ~ParkedMessageThread()
    {
        {
            const std::lock_guard<std::mutex> hold (mutex);
            quitting = true;
        }
        changed.notify_all();
        if (thread.joinable())
            thread.join();
    }

    // On the owner's thread: makes the parked thread the message thread. False when it could not
    // be started (the caller then stays the message thread).
    bool takeOver (juce::MessageManager& manager)
    {
        const auto parked = parkedId();
        if (parked == nullptr)
            return false;
        const MessageThreadHandOver::Scope toParked (parked);
        manager.setCurrentThreadAsMessageThread();
        return true;
    }

private:
    ParkedMessageThread() = default;

    // The parked thread's id once it runs, null when it cannot run.
    MessageThreadHandOver::ThreadId parkedId()
    {
        std::unique_lock<std::mutex> hold (mutex);
        // Exit has ended the parked thread: a thread started now would end at once, and its id
        // could become a host thread's.
        if (quitting)
            return nullptr;
        if (! thread.joinable())
        {
            try
            {
                thread = std::thread ([this] { run(); });
            }
            catch (const std::system_error&)
            {
                return nullptr;
            }
        }
        changed.wait (hold, [this] { return id != nullptr || quitting; });
        return quitting ? nullptr : id;
    }

    void run()
    {
        juce::Thread::setCurrentThreadName ("KW parked");
        std::unique_lock<std::mutex> hold (mutex);
        id = juce::Thread::getCurrentThreadId();
        changed.notify_all();
        // Lives, running nothing, as long as its id may be the message thread's.
        changed.wait (hold, [this] { return quitting; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    MessageThreadHandOver::ThreadId id = nullptr;
    bool quitting = false;
    std::thread thread;
};

// At the end of the outermost hold.
void stopBeingTheMessageThread()
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager != nullptr && manager->isThisTheMessageThread())
        ParkedMessageThread::get().takeOver (*manager);
}
} // namespace

void MessageThreadOwner::outliveExitHandlersRegisteredNext()
{
    ParkedMessageThread::get();
}

MessageThreadOwner::Hold::Hold (int waitLimitMs) noexcept
{
    if (holdDepth > 0)
    {
        ++holdDepth;
        held = true;
        return;
    }
    held = ownership().try_lock_for (std::chrono::milliseconds (waitLimitMs));
    if (held)
        holdDepth = 1;
}

MessageThreadOwner::Hold::~Hold()
{
    if (! held)
        return;
    if (holdDepth > 1)
    {
        --holdDepth;
        return;
    }
    stopBeingTheMessageThread();
    holdDepth = 0;
    ownership().unlock();
}
} // namespace kwvst2
