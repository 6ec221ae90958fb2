// The close of an instance, from the host's effClose to the framework's deletion of its wrapper.
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Why here: on Linux the wrapper's instances share the framework's one message thread, and the
// wrapper destroys itself on the host's thread holding the message manager's lock only for the
// body of its destructor; its members (an async updater whose message may be running on the
// message thread) go after the lock is released. Here the close runs with the lock held across the
// whole destruction, and never waits without a bound: the message thread may be waiting on the
// host, which may hold its own lock through the close.
//
// Every close holds the message thread's owner (MessageThreadOwner), so that which thread is the
// message thread neither changes nor is asked beside it. A close finishes at once, or goes the one
// road of a close that cannot (HostCalls' ticket says which):
//  - now: no call is inside. A window the host left open is taken down first, on this thread;
//    then the instance closes: as the message thread when the framework's own is stopped (a
//    window open: only the owner runs messages then), or else under the message manager's lock.
//  - posted to the message thread, and effClose returns: calls are still inside when the close's
//    wait ends (handed over; a window the host left open is taken down first, holding the
//    owner), or the owner or the message manager's lock cannot be had in time.
//    The message thread closes the instance once the calls inside have left, looking again at
//    short intervals meanwhile. A call leaving never closes: it may be a process call on the
//    audio thread, which must not free, lock or wait.
//    While a window keeps the framework's own message thread stopped, that thread is the host's
//    in its idle calls, which may never come again: the parked thread runs the posted messages
//    when none has, and the host's last close (every instance still alive a close handed over)
//    runs them itself. Once all have run, the parked thread lets go of what they kept, so the
//    framework's threads end with the last instance whichever thread deleted it.
// From the moment the close begins the host is told nothing more of the instance.
//
// Lock order (a thread takes them in this order only, never the other way):
//   1. the message thread's owner   (MessageThreadOwner, nests on one thread)
//   2. the framework count's mutex  (FrameworkCountHold: creation and close; the message thread
//                                    only tries it, and puts its close back when it is held)
//   3. the message manager's lock   (bounded by the watchdog below)
// The slots of KwHostCalls take no lock; KwMessageThreadGate's posted work takes none of these.
//
// Every wait and its limit: KwEntryLimits.h, and the table of waits in docs/architecture.md.
// Waits without a bound of their own: the count's mutex, held only across a creation or a close,
// each bounded by those limits; the framework's wait for its message thread to stop, which the
// thread-end wait makes short; and the gate's close, which waits only for work running then.

// The close keeps and ends JUCE 7.0.5's internal plug-in message thread and its host-driven loop:
// another release may keep or run either otherwise.
#include <juce_core/juce_core.h>
#if JUCE_MAJOR_VERSION != 7 || JUCE_MINOR_VERSION != 0 || JUCE_BUILDNUMBER != 5
 #error "KwInstanceClose.cpp is made for JUCE 7.0.5: it keeps and ends that release's internal plug-in MessageThread and HostDrivenEventLoop. Check both against this JUCE release before building with it."
#endif

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

#include "KwBecomeMessageThread.h"
#include "KwInstanceClose.h"
#include "KwKeepLibraryLoaded.h"
#include "KwMessageThreadOwner.h"
#include "KwQuietMessageLoop.h"
#include "KwThreadEnd.h"
#include "KwWindowRescue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <vector>

#include <pthread.h>

// Defined only by a host of the project's own tests, which learns on which thread each instance
// was deleted; every other host leaves it unresolved.
extern "C" __attribute__ ((weak, visibility ("default"))) void kwvst2InstanceDeleted (void* effect);

namespace kwvst2
{
namespace
{
std::atomic<Vst2::AEffectDispatcherProc> frameworkDispatcher { nullptr };

// Instances the framework has made and not yet deleted. Each one's wrapper holds the framework's
// message thread, so while there is one, that thread exists.
std::atomic<int> liveInstances { 0 };

Vst2::VstIntPtr closeThroughFramework (Vst2::AEffect* effect)
{
    // The framework closes the instance and deletes its wrapper.
    const auto result = frameworkDispatcher.load() (effect, Vst2::effClose, 0, 0, nullptr, 0.0f);
    liveInstances.fetch_sub (1);
    if (kwvst2InstanceDeleted != nullptr)
        kwvst2InstanceDeleted (effect);
    return result;
}

void awaitMessageThreadEnd (juce::MessageThread& messageThread)
{
    messageThread.signalThreadShouldExit();
    awaitThreadEnd ([&] { return messageThread.isRunning(); });
    // The last instance's close: the host may unload the library as soon as it returns.
    if (! messageThread.isRunning())
        awaitKernelThreadGone (KwQuietMessageLoop::messageThreadKernelId());
}

// Gives up the message manager's lock requests that are still waiting when their time is up.
// One thread for the whole library, started by the first close that asks for the lock and asleep
// while no request waits: a thread made and joined for every close cost the host's close call
// more than the rest of the close together. It has no work of its own to finish, so the library's
// unloading (the only wait for it) is over at once.
class LockWatchdog
{
public:
    struct Request
    {
        juce::MessageManager::Lock* lock = nullptr;
        std::chrono::steady_clock::time_point deadline;
        Request* next = nullptr;
    };

    static LockWatchdog& get()
    {
        // One of the few statics destroyed at exit: its destructor ends the thread, which the
        // library's unloading needs; the thread reads nothing but its own members.
        JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wexit-time-destructors")
        static LockWatchdog watchdog;
        JUCE_END_IGNORE_WARNINGS_GCC_LIKE
        return watchdog;
    }

    ~LockWatchdog()
    {
        {
            const std::lock_guard<std::mutex> hold (mutex);
            quitting = true;
        }
        changed.notify_one();
        if (thread.joinable())
            thread.join();
    }

    // False when no watchdog could be started: the caller must not wait at all then.
    bool watch (Request& request)
    {
        const std::lock_guard<std::mutex> hold (mutex);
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
            // Named here, the moment it exists, as the parked thread is (KwMessageThreadOwner.cpp).
            pthread_setname_np (thread.native_handle(), "KW lock watch");
        }
        request.next = waiting;
        waiting = &request;
        changed.notify_one();
        return true;
    }

    // After this the request's lock is never aborted from here.
    void forget (Request& request)
    {
        const std::lock_guard<std::mutex> hold (mutex);
        for (auto** link = &waiting; *link != nullptr; link = &(*link)->next)
        {
            if (*link == &request)
            {
                *link = request.next;
                break;
            }
        }
    }

private:
    LockWatchdog() = default;

    void run()
    {
        std::unique_lock<std::mutex> hold (mutex);
        while (! quitting)
        {
            if (waiting == nullptr)
            {
                changed.wait (hold);
                continue;
            }

            auto earliest = waiting->deadline;
            for (auto* request = waiting->next; request != nullptr; request = request->next)
                earliest = std::min (earliest, request->deadline);
            changed.wait_until (hold, earliest);

            const auto now = std::chrono::steady_clock::now();
            for (auto** link = &waiting; *link != nullptr;)
            {
                if ((*link)->deadline <= now)
                {
                    (*link)->lock->abort();
                    *link = (*link)->next;
                }
                else
                {
                    link = &(*link)->next;
                }
            }
        }
    }

    std::mutex mutex;
    std::condition_variable changed;
    Request* waiting = nullptr;
    bool quitting = false;
    std::thread thread;
};

// The message manager's lock, given up after the limit.
class BoundedMessageManagerLock
{
public:
    explicit BoundedMessageManagerLock (int limitMs)
    {
        LockWatchdog::Request request;
        request.lock = &lock;
        request.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (limitMs);
        auto& watchdog = LockWatchdog::get();
        if (watchdog.watch (request))
        {
            locked = lock.tryEnter();
            watchdog.forget (request);
        }
    }

    ~BoundedMessageManagerLock()
    {
        if (locked)
            lock.exit();
    }

    bool isLocked() const noexcept { return locked; }

private:
    juce::MessageManager::Lock lock;
    bool locked = false;

    JUCE_DECLARE_NON_COPYABLE (BoundedMessageManagerLock)
};

// Closes handed to the message thread. While any is outstanding the framework and its message
// thread are kept: the last wrapper must not stop the message thread from that very thread. The
// library stays loaded for good once a close has been handed over, since the host may unload it
// as soon as its call returns.
struct PostedClose
{
    Vst2::AEffect* effect = nullptr;
    HostCalls::Ticket ticket; // none for an unguarded instance
};

struct HandedOverCloses
{
    std::mutex mutex;
    std::condition_variable allDone;
    int outstanding = 0;
    std::vector<PostedClose> putBack; // found the count's mutex held; posted again on its release
    bool waitsAtExit = false;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> keepFramework;
    std::unique_ptr<juce::SharedResourcePointer<juce::MessageThread>> keepMessageThread;
};

HandedOverCloses& handedOverCloses()
{
    // Never destroyed: a close still outstanding when the exit handler's wait gives up runs on
    // the message thread while the statics go.
    static auto& closes = *new HandedOverCloses();
    return closes;
}

// The framework counts its initialisers in a plain int, which every wrapper changes when it is
// made and when it goes. A close handed to the message thread changes it there while a host
// thread may be making another instance, so every change of the count goes under this mutex; the
// message thread never waits for it, but puts its close back for the host thread that holds it
// to hand over again on its way out.
std::mutex& frameworkCountMutex()
{
    static std::mutex mutex;
    return mutex;
}

void postClose (PostedClose close);

void releaseWhatHandedOverClosesKept();
void finishHandedOverClosesFromParkedThread();

// While a window is open the framework's own message thread is stopped and the plug-in's messages
// run only in the host's calls that hold the owner; a host that stops calling (its window calls
// are refused once the close has begun) and exits would leave the posted close waiting for good.
// At exit this thread becomes the message thread and runs them itself, as an idle call would.
// True when it ran them; false when the framework's own thread runs them, or the owner is busy.
bool runPostedMessagesHere (std::chrono::steady_clock::time_point until, int ownerWaitMs)
{
    auto& closes = handedOverCloses();
    const auto messageThreadStopped = [&closes] {
        const std::lock_guard<std::mutex> hold (closes.mutex);
        return closes.keepMessageThread != nullptr && ! (*closes.keepMessageThread)->isRunning();
    };
    if (! messageThreadStopped())
        return false;
    const MessageThreadOwner::Hold owner (ownerWaitMs);
    // Asked again holding the owner: while this thread waited for it, the last close may have let
    // the framework go, and becoming the message thread now would start the framework's message
    // thread again with a message manager of its own, one that drops every message after it.
    if (! owner || ! messageThreadStopped())
        return false;

    const BecomeMessageThread messageThreadHere;
    const auto sliceEnd = std::min (until, std::chrono::steady_clock::now() + std::chrono::milliseconds (limits::postedCloseLookAgainMs));
    while (juce::dispatchNextMessageOnSystemQueue (true) && std::chrono::steady_clock::now() < sliceEnd)
    {
    }
    return true;
}

// On a host thread that may be the host's last (its last close, or the exit): the closes handed
// over are run here in slices, as idle calls would run them, or waited for while the framework's
// own message thread runs them, until none is outstanding; then what they kept goes. Given up at
// giveUpAt, or as soon as goOn (asked under the closes' mutex) says no: left to the parked thread.
template <typename GoOn>
void finishHandedOverClosesHere (std::chrono::steady_clock::time_point giveUpAt, GoOn goOn)
{
    auto& closes = handedOverCloses();
    for (;;)
    {
        {
            const std::lock_guard<std::mutex> hold (closes.mutex);
            if (closes.outstanding == 0)
                break;
            if (! goOn (closes) || std::chrono::steady_clock::now() >= giveUpAt)
                return;
        }
        if (runPostedMessagesHere (giveUpAt, limits::postedCloseLookAgainMs))
            continue;
        std::unique_lock<std::mutex> hold (closes.mutex);
        closes.allDone.wait_for (hold, std::chrono::milliseconds (limits::postedCloseLookAgainMs),
                                 [&] { return closes.outstanding == 0; });
    }
    const InstanceClose::FrameworkCountHold countHold;
    releaseWhatHandedOverClosesKept();
}

// A host that exits right after a handed-over close would otherwise tear the framework's statics
// down under a close still running on the message thread. Bounded: that close may never come.
// Once they have all run, what they kept (the message thread, the framework and its timer thread)
// is ended here, before the statics go.
void waitForHandedOverClosesAtExit()
{
    // Registered again after each close, it runs once: the newest registration, first.
    static std::atomic<bool> ran { false };
    if (ran.exchange (true))
        return;
    // From here on only this thread runs the posted closes, and the statics they touch go after it.
    MessageThreadOwner::stopCalling();
    finishHandedOverClosesHere (std::chrono::steady_clock::now() + std::chrono::milliseconds (limits::exitWaitMs),
                                [] (const HandedOverCloses&) { return true; });
}

// Exit runs the newest of its handlers first: a static the framework first made inside a close
// would go before a wait registered when the close was handed over. Registered again after each
// close, the wait comes first (the list of open menus, which the wrapper's deletion makes, is made
// with the first instance, for a close that is still running when the exit comes). On the message
// thread, holding the closes' mutex.
void waitAtExitAfterStaticsOfTheClose (HandedOverCloses& closes)
{
    // The wait ends its own hold of the owner, which hands the message thread to the parked one.
    MessageThreadOwner::outliveExitHandlersRegisteredNext();
    closes.waitsAtExit = std::atexit (waitForHandedOverClosesAtExit) == 0 || closes.waitsAtExit;
}

// On the message thread: the framework's own, or a host thread in its idle call, holding the
// owner (a window open). Either way the wrapper's deletion of an open editor runs where it must.
class HandedOverClose : public juce::CallbackMessage
{
public:
    explicit HandedOverClose (PostedClose closeIn) : close (closeIn) {}

    void messageCallback() override
    {
        if (close.ticket.route() == HostCalls::Ticket::Route::handedOver && ! close.ticket.takeOver())
        {
            // A call is still inside (a process call held in a host callback): never waited for.
            const auto again = close;
            juce::Timer::callAfterDelay (limits::postedCloseLookAgainMs, [again] { postClose (again); });
            return;
        }

        auto& closes = handedOverCloses();
        std::unique_lock<std::mutex> count (frameworkCountMutex(), std::defer_lock);
        {
            const std::lock_guard<std::mutex> hold (closes.mutex);
            if (! count.try_lock())
            {
                closes.putBack.push_back (close);
                return;
            }
        }
        closeThroughFramework (close.effect);
        count.unlock();
        close.ticket.finish();

        bool allRun = false;
        {
            const std::lock_guard<std::mutex> hold (closes.mutex);
            allRun = --closes.outstanding == 0;
            if (allRun)
            {
                waitAtExitAfterStaticsOfTheClose (closes);
                closes.allDone.notify_all();
            }
        }
        // What they kept goes on another thread: this one may be the message thread it ends.
        if (allRun)
            finishHandedOverClosesFromParkedThread();
    }

private:
    PostedClose close;
};

void postClose (PostedClose close)
{
    (new HandedOverClose (close))->post();
}

// On the parked thread, holding nothing, while closes handed over are outstanding or what they kept
// is still kept. A window open (the framework's own message thread stopped) leaves them to the
// host's idle calls, which may never come again: when none has run them, this thread does, taking
// its turn for the owner as an idle call would. Once all have run, what they kept goes: the
// framework's message thread and timer thread end with the last instance, whichever thread ran
// its close. True when nothing is left to do.
bool finishHandedOverCloses()
{
    auto& closes = handedOverCloses();
    {
        const std::lock_guard<std::mutex> hold (closes.mutex);
        if (closes.outstanding > 0)
        {
            // Not when the framework's own message thread runs them.
            if (closes.keepMessageThread != nullptr && (*closes.keepMessageThread)->isRunning())
                return false;
        }
        else if (closes.keepFramework == nullptr)
            return true;
    }
    // Once it runs them, it goes on at an idle call's pace until they are done: a queue of a
    // window's repaints before them takes many slices on a busy machine.
    if (runPostedMessagesHere (std::chrono::steady_clock::now() + std::chrono::milliseconds (limits::editIdleBudgetMs),
                               limits::editIdleBudgetMs))
        MessageThreadOwner::keepCalling (finishHandedOverCloses, limits::editIdleBudgetMs);

    // Holding the owner too: a host thread that holds it may be running the framework's messages
    // (the host's last close) when the framework goes.
    const MessageThreadOwner::Hold owner (limits::editIdleBudgetMs);
    if (! owner)
        return false;
    const InstanceClose::FrameworkCountHold countHold;
    releaseWhatHandedOverClosesKept();
    const std::lock_guard<std::mutex> hold (closes.mutex);
    return closes.outstanding == 0 && closes.keepFramework == nullptr;
}

void finishHandedOverClosesFromParkedThread()
{
    MessageThreadOwner::keepCalling (finishHandedOverCloses, limits::closeOwnerMs);
}

// On a host thread holding the count's mutex.
void handOverClose (PostedClose close)
{
    keepLibraryLoaded();
    auto& closes = handedOverCloses();
    {
        const std::lock_guard<std::mutex> hold (closes.mutex);
        ++closes.outstanding;
        if (closes.keepFramework == nullptr)
        {
            closes.keepFramework = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
            closes.keepMessageThread = std::make_unique<juce::SharedResourcePointer<juce::MessageThread>>();
        }
        if (! closes.waitsAtExit)
        {
            // The parked thread's keeper, which the close asks to finish it, must outlive the wait.
            MessageThreadOwner::outliveExitHandlersRegisteredNext();
            closes.waitsAtExit = std::atexit (waitForHandedOverClosesAtExit) == 0;
        }
    }
    postClose (close);
    finishHandedOverClosesFromParkedThread();
}

// On a host thread holding the count's mutex, once every handed-over close has run: what was
// kept for them goes, in the framework's own order (its message thread first).
void releaseWhatHandedOverClosesKept()
{
    auto& closes = handedOverCloses();
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> framework;
    std::unique_ptr<juce::SharedResourcePointer<juce::MessageThread>> messageThread;
    {
        const std::lock_guard<std::mutex> hold (closes.mutex);
        if (closes.outstanding > 0)
            return;
        framework = std::move (closes.keepFramework);
        messageThread = std::move (closes.keepMessageThread);
    }
    messageThread.reset();
    framework.reset();
}

// On a host thread holding the owner, after its own close. When every instance still alive is a
// close handed over, this may be the host's last call (a host closing its project stops idling):
// they are run here, as an idle call would, or waited for on the framework's own message thread,
// within closeWaitMs; then what they kept goes, and no window, timer or message thread of the
// plug-in's is left. One that cannot finish by then (a call stuck inside) is left to the parked
// thread.
void finishHandedOverClosesAtLastClose()
{
    // Another instance alive besides them: the host goes on, and idles that one's window.
    finishHandedOverClosesHere (std::chrono::steady_clock::now() + std::chrono::milliseconds (limits::closeWaitMs),
                                [] (const HandedOverCloses& closes) { return closes.outstanding >= liveInstances.load(); });
}

// On a host thread holding the owner. Returns the framework's answer to the close, or 1 when the
// close was posted to the message thread (to the host the instance is gone either way).
Vst2::VstIntPtr closeInstance (PostedClose close)
{
    auto* effect = close.effect;
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr)
    {
        Vst2::VstIntPtr result = 0;
        {
            const InstanceClose::FrameworkCountHold countHold;
            result = closeThroughFramework (effect);
        }
        close.ticket.finish();
        return result;
    }

    Vst2::VstIntPtr result = 1;
    bool posted = false;
    {
        const InstanceClose::FrameworkCountHold countHold;
        {
            // Held past the wrapper, so that its going never stops the message thread or shuts the
            // framework down while this thread holds the message manager's lock; released after
            // it, in the framework's order.
            juce::ScopedJuceInitialiser_GUI keepFramework;
            juce::SharedResourcePointer<juce::MessageThread> keepMessageThread;
            if (! keepMessageThread->isRunning())
            {
                // A window is open somewhere: the plug-in's messages run only in the host's calls
                // that hold the owner, and this thread holds it. It is the message thread for the
                // close, as a window call would be; the owner hands that on as its hold ends.
                const BecomeMessageThread messageThreadHere;
                result = closeThroughFramework (effect);
            }
            else
            {
                const BoundedMessageManagerLock lock (limits::closeLockMs);
                if (lock.isLocked())
                    result = closeThroughFramework (effect);
                else
                {
                    handOverClose (close);
                    posted = true;
                }
            }
            // The last instance gone (a close handed over still counts), the message thread ends
            // when this hold goes: the usual delete in a project of one instance. Every change of
            // the count is made under the mutex this thread holds.
            if (liveInstances.load() == 0)
                awaitMessageThreadEnd (keepMessageThread.get());
        }
        releaseWhatHandedOverClosesKept();
    }
    if (! posted)
        close.ticket.finish();
    return result;
}

// A close that cannot finish now: posted to the message thread, on a host thread.
void postToMessageThread (PostedClose close)
{
    takeWindowOutOf (close.ticket.hostWindow(), close.ticket.ownWindow());
    const InstanceClose::FrameworkCountHold countHold;
    handOverClose (close);
}

// A host that closes an instance whose window it left open, from another thread than the one that
// ran the window: while a window is open the plug-in's messages run only inside the host's window
// calls, so the close could never have the message thread's lock, and the window would stay. The
// window goes first, on this thread, as the framework lets any host thread run its window calls;
// the caller holds the message thread, so no other host thread runs the plug-in's messages
// meanwhile.
void closeEditorLeftOpen (Vst2::AEffect* effect)
{
    InstanceClose::endMessageThreadPromptly();
    const BecomeMessageThread messageThreadHere;
    frameworkDispatcher.load() (effect, Vst2::effEditClose, 0, 0, nullptr, 0.0f);
    HostCalls::noteEditorOpen (effect, false);
}

// Calls are still inside the instance. A window the host left open comes down first, as in a close
// that goes on at once: while it is open the framework's own message thread stays stopped, so a
// host with no other window to idle would leave the posted close waiting until the process ends.
// Only the window is touched, holding the owner; the calls inside go on. Without the owner in
// time, or from a host callback (the window's own code may be on this thread's stack), the window
// is taken out of the host's and waits for the close.
void postHandedOver (HostCalls::Ticket ticket)
{
    if (ticket.windowOpen() && ! HostCalls::isInsideHostCall())
    {
        const MessageThreadOwner::Hold owner (limits::closeOwnerMs);
        if (owner)
        {
            closeEditorLeftOpen (ticket.effect());
            const InstanceClose::FrameworkCountHold countHold;
            handOverClose ({ ticket.effect(), ticket });
            return;
        }
    }
    postToMessageThread ({ ticket.effect(), ticket });
}
} // namespace

InstanceClose::FrameworkCountHold::FrameworkCountHold() : hold (frameworkCountMutex()) {}

InstanceClose::FrameworkCountHold::~FrameworkCountHold()
{
    std::vector<PostedClose> again;
    {
        // Released inside the closes' mutex, so that the message thread either gets the count's
        // mutex or puts its close where this thread is about to look.
        auto& closes = handedOverCloses();
        const std::lock_guard<std::mutex> guard (closes.mutex);
        hold.unlock();
        again.swap (closes.putBack);
    }
    for (const auto& close : again)
        postClose (close);
}

void InstanceClose::setFrameworkDispatcher (Vst2::AEffectDispatcherProc dispatcher) noexcept
{
    frameworkDispatcher.store (dispatcher);
}

Vst2::VstIntPtr InstanceClose::guardedClose (Vst2::AEffect* effect)
{
    const auto ticket = HostCalls::beginClose (effect, limits::closeWaitMs);
    switch (ticket.route())
    {
        case HostCalls::Ticket::Route::now:
            return closeNow (ticket);
        case HostCalls::Ticket::Route::handedOver:
            postHandedOver (ticket);
            return 1;
        case HostCalls::Ticket::Route::notOpen:
            break;
    }
    return 0;
}

Vst2::VstIntPtr InstanceClose::unguardedClose (Vst2::AEffect* effect)
{
    const MessageThreadOwner::Hold owner (limits::closeOwnerMs);
    if (! owner)
    {
        postToMessageThread ({ effect, {} });
        return 1;
    }
    const auto result = closeInstance ({ effect, {} });
    finishHandedOverClosesAtLastClose();
    return result;
}

Vst2::VstIntPtr InstanceClose::closeNow (HostCalls::Ticket ticket)
{
    const MessageThreadOwner::Hold owner (limits::closeOwnerMs);
    if (! owner)
    {
        postToMessageThread ({ ticket.effect(), ticket });
        return 1;
    }
    if (ticket.windowOpen())
        closeEditorLeftOpen (ticket.effect());
    const auto result = closeInstance ({ ticket.effect(), ticket });
    finishHandedOverClosesAtLastClose();
    return result;
}

void InstanceClose::instanceMade() noexcept
{
    // The first instance, before any close can be handed over: the list of open menus, which the
    // framework first makes as a wrapper deletes its editor, made now outlives the wait for the
    // closes handed over at exit (exit ends the newest first), so that a close still running
    // then never finds it destroyed. No menu can be open yet.
    if (liveInstances.fetch_add (1) == 0)
        juce::PopupMenu::dismissAllActiveMenus();
}

bool InstanceClose::anyInstanceLives() noexcept
{
    return liveInstances.load() > 0;
}

// Only while an instance lives (the thread exists), and never on the message thread itself.
void InstanceClose::endMessageThreadPromptly()
{
    if (liveInstances.load() <= 0)
        return;

    const juce::SharedResourcePointer<juce::MessageThread> messageThread;
    if (! messageThread->isRunning() || juce::Thread::getCurrentThread() == &messageThread.get())
        return;

    awaitMessageThreadEnd (messageThread.get());
}
} // namespace kwvst2
