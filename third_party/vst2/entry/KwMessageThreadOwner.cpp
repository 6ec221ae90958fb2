#include "KwMessageThreadOwner.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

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
// library's unloading ends it.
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

    // On the owner's thread: returns once the parked thread is the message thread. False when it
    // could not be started (the caller then stays the message thread).
    bool takeOver()
    {
        std::unique_lock<std::mutex> hold (mutex);
        // Exit has ended the parked thread: a thread started now would end at once and never
        // answer.
        if (quitting)
            return false;
        if (! thread.joinable())
        {
            try
            {
                thread = std::thread ([this] { run(); });
            }
            catch (const std::system_error&)
            {
                return false;
            }
        }
        requested = true;
        changed.notify_all();
        changed.wait (hold, [this] { return ! requested || quitting; });
        return ! std::exchange (requested, false);
    }

private:
    ParkedMessageThread() = default;

    void run()
    {
        juce::Thread::setCurrentThreadName ("KW parked");
        std::unique_lock<std::mutex> hold (mutex);
        for (;;)
        {
            changed.wait (hold, [this] { return requested || quitting; });
            if (quitting)
                return;
            // The requester holds the owner: the message manager lives while it does.
            if (auto* manager = juce::MessageManager::getInstanceWithoutCreating())
                manager->setCurrentThreadAsMessageThread();
            requested = false;
            changed.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool requested = false;
    bool quitting = false;
    std::thread thread;
};

// At the end of the outermost hold.
void stopBeingTheMessageThread()
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager != nullptr && manager->isThisTheMessageThread())
        ParkedMessageThread::get().takeOver();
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
