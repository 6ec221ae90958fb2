#include "KwMessageThreadOwner.h"

#include "KwEntryLimits.h"
#include "KwMessageThreadHandOver.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include <pthread.h>

namespace kwvst2
{
namespace
{
// The owner, handed from each hold to the longest waiting one as it ends: never free while anyone
// waits, so a thread that comes later cannot take it first.
//
// A waiter without a deadline of its own (a creation, a window call) gives up only on a holder
// that is stuck: one that has been inside one call of the host's callback for windowCallOwnerMs,
// as a host thread blocked in its automation recorder or on a lock of its own. Everything else a
// holder does is the plug-in's own work, each wait of it bounded by its own limit, and counts as
// progress however long it takes on busy cores (a window's first paint, a sanitizer's build).
class FairOwner
{
public:
    using Clock = std::chrono::steady_clock;

    static FairOwner& get()
    {
        static FairOwner owner;
        return owner;
    }

    // Waits until the deadline, or (without one) until the holder is stuck.
    bool acquire (std::optional<Clock::time_point> deadline)
    {
        std::unique_lock<std::mutex> hold (mutex);
        if (! owned)
        {
            owned = true;
            return true;
        }

        Waiter me;
        *tail = &me;
        tail = &me.next;
        for (;;)
        {
            if (me.granted)
                return true;
            const auto now = Clock::now();
            const auto giveUpAt = deadline.value_or (stuckAt (now));
            if (now >= giveUpAt)
            {
                leave (me);
                return false;
            }
            // Woken when handed the owner; an undated wait looks again when the holder may be stuck.
            me.turn.wait_until (hold, giveUpAt);
        }
    }

    void release()
    {
        const std::lock_guard<std::mutex> hold (mutex);
        auto* next = first;
        if (next == nullptr)
        {
            owned = false;
            return;
        }
        first = next->next;
        if (first == nullptr)
            tail = &first;
        next->granted = true;
        // Under the mutex: the waiter's condition lives on its stack until it has seen the grant.
        next->turn.notify_one();
    }

    // On the holder's thread, around its outermost call of the host's callback.
    void enterHostCallback() noexcept { inHostCallbackSince.store (Clock::now().time_since_epoch().count()); }
    void leaveHostCallback() noexcept { inHostCallbackSince.store (notInHostCallback); }

private:
    struct Waiter
    {
        std::condition_variable turn;
        bool granted = false;
        Waiter* next = nullptr;
    };

    static constexpr Clock::rep notInHostCallback = 0;

    FairOwner() = default;

    // When the holder is stuck if it stays where it is: windowCallOwnerMs after it called the host,
    // or (not inside the host's callback) no sooner than that from now.
    Clock::time_point stuckAt (Clock::time_point now) const noexcept
    {
        const auto limit = std::chrono::milliseconds (limits::windowCallOwnerMs);
        const auto since = inHostCallbackSince.load();
        if (since == notInHostCallback)
            return now + limit;
        return Clock::time_point (Clock::duration (since)) + limit;
    }

    // Under the mutex, never granted: the owner is still another's.
    void leave (Waiter& me)
    {
        for (auto** link = &first; *link != nullptr; link = &(*link)->next)
        {
            if (*link == &me)
            {
                *link = me.next;
                if (*link == nullptr)
                    tail = link;
                return;
            }
        }
    }

    std::mutex mutex;
    bool owned = false;
    std::atomic<Clock::rep> inHostCallbackSince { notInHostCallback };
    Waiter* first = nullptr;
    Waiter** tail = &first;
};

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
        // One of the few statics destroyed at exit: its destructor ends the thread, which the
        // library's unloading needs. At an exit the thread runs nothing but closes handed over,
        // which the exit handler has finished or stopped first (docs/architecture.md).
        JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wexit-time-destructors")
        static ParkedMessageThread parked;
        JUCE_END_IGNORE_WARNINGS_GCC_LIKE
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

    // Told under the mutex: at exit this keeper's destructor may follow at once on another thread.
    void keepCalling (bool (*work)(), int periodMs)
    {
        const std::lock_guard<std::mutex> hold (mutex);
        if (quitting || stopped || ! start())
            return;
        chore = work;
        chorePeriod = std::chrono::milliseconds (periodMs);
        choreAsked = true;
        changed.notify_all();
    }

    void stopCalling()
    {
        std::unique_lock<std::mutex> hold (mutex);
        stopped = true;
        chore = nullptr;
        changed.notify_all();
        changed.wait (hold, [this] { return ! choreRunning; });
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
        if (quitting || ! start())
            return nullptr;
        changed.wait (hold, [this] { return id != nullptr || quitting; });
        return quitting ? nullptr : id;
    }

    // Under the mutex.
    bool start()
    {
        if (thread.joinable())
            return true;
        try
        {
            thread = std::thread ([this] { run(); });
        }
        catch (const std::system_error&)
        {
            return false;
        }
        // Named here, the moment it exists: a name the new thread gave itself would come only once
        // it first runs, and until then a host's list of threads shows the host's thread's name.
        pthread_setname_np (thread.native_handle(), "KW parked");
        return true;
    }

    void run()
    {
        std::unique_lock<std::mutex> hold (mutex);
        id = juce::Thread::getCurrentThreadId();
        changed.notify_all();
        // Lives as long as its id may be the message thread's, running nothing but the chore it is
        // given, and that only while it holds nothing of its own: the chore's hold of the owner
        // ends by handing the message thread to this thread, under this mutex.
        while (! quitting)
        {
            if (chore == nullptr)
            {
                changed.wait (hold, [this] { return quitting || chore != nullptr; });
                continue;
            }
            changed.wait_for (hold, chorePeriod, [this] { return quitting || chore == nullptr; });
            if (quitting || chore == nullptr)
                continue;
            auto* work = chore;
            choreAsked = false;
            choreRunning = true;
            hold.unlock();
            const bool done = work();
            hold.lock();
            choreRunning = false;
            if (done && ! choreAsked && chore == work)
                chore = nullptr;
            changed.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable changed;
    MessageThreadHandOver::ThreadId id = nullptr;
    bool quitting = false;
    bool (*chore)() = nullptr;
    std::chrono::milliseconds chorePeriod { 0 };
    bool choreAsked = false;
    bool choreRunning = false;
    bool stopped = false;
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

void MessageThreadOwner::keepCalling (bool (*work)(), int periodMs)
{
    ParkedMessageThread::get().keepCalling (work, periodMs);
}

void MessageThreadOwner::stopCalling()
{
    ParkedMessageThread::get().stopCalling();
}

void MessageThreadOwner::outliveExitHandlersRegisteredNext()
{
    ParkedMessageThread::get();
}

namespace
{
bool nestOrAcquire (std::optional<std::chrono::steady_clock::time_point> deadline) noexcept
{
    if (holdDepth > 0)
    {
        ++holdDepth;
        return true;
    }
    try
    {
        if (! FairOwner::get().acquire (deadline))
            return false;
    }
    catch (const std::system_error&)
    {
        return false;
    }
    holdDepth = 1;
    return true;
}
} // namespace

namespace
{
// Calls of the host's callback open on this thread while it holds the owner.
__attribute__ ((tls_model ("initial-exec"))) thread_local int hostCallbackDepth = 0;
} // namespace

MessageThreadOwner::HostCallback::HostCallback() noexcept : counted (holdDepth > 0)
{
    if (counted && hostCallbackDepth++ == 0)
        FairOwner::get().enterHostCallback();
}

MessageThreadOwner::HostCallback::~HostCallback()
{
    if (counted && --hostCallbackDepth == 0)
        FairOwner::get().leaveHostCallback();
}

MessageThreadOwner::Hold::Hold (int waitLimitMs) noexcept
    : held (nestOrAcquire (std::chrono::steady_clock::now() + std::chrono::milliseconds (waitLimitMs)))
{
}

MessageThreadOwner::Hold::Hold (UntilStuck) noexcept : held (nestOrAcquire (std::nullopt)) {}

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
    FairOwner::get().release();
}
} // namespace kwvst2
