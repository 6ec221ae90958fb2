// KW-ORVIK2's VST2 entry: the framework's VST2 client wrapper, compiled here so that the host's
// close of an instance goes through our own dispatcher first.
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Why: on Linux the wrapper's instances share the framework's own message thread. The wrapper
// destroys itself on the host's thread and holds the message manager's lock only for the body
// of its destructor; its members (among them an async updater whose message may be running on
// the message thread at that moment) go after the lock is released, so the message thread can
// be inside one of them while it is destroyed. Here the close runs with the lock held across
// the whole destruction. The lock is not waited for without a bound: the message thread may be
// waiting on the host, which may hold its own lock through the close. When the lock cannot be
// had in time, the close is handed to the message thread instead and the host's call returns.
//
// A host is many threads: every call of the host into an instance is counted (KwHostCalls), so a
// close waits for the calls already inside and refuses the ones that come during or after it. Two
// more things the wrapper does are changed here: its idle call runs the plug-in's messages for a
// bounded time, and what the plug-in tells the host from a thread the host never made waits for
// the host's next call.
//
// The framework counts its initialisers in a plain int, which every wrapper changes when it is
// made and when it goes. A close handed to the message thread changes it there while a host
// thread may be making another instance, so every change of the count made here goes under one
// mutex; the message thread never waits for it, but puts its close back for the host thread that
// holds it to hand over again on its way out.

// The macros below match JUCE 7.0.5's spelling of the wrapper's entry, and the close keeps and
// ends that release's internal MessageThread: another release may spell or run either otherwise.
#include <juce_core/juce_core.h>
#if JUCE_MAJOR_VERSION != 7 || JUCE_MINOR_VERSION != 0 || JUCE_BUILDNUMBER != 5
 #error "KwVst2Entry.cpp is made for JUCE 7.0.5: it renames pluginEntryPoint in that release's juce_VST_Wrapper.cpp through macros and keeps and ends its internal MessageThread. Check both against this JUCE release before building with it."
#endif

namespace Vst2
{
#include "pluginterfaces/vst2.x/aeffect.h"
#include "pluginterfaces/vst2.x/aeffectx.h"
}

namespace kwvst2
{
Vst2::AEffect* guardedEntry (Vst2::audioMasterCallback audioMaster);
}

// Both of the framework's entry functions (VSTPluginMain and the legacy "main") create the
// instance through its pluginEntryPoint(). These macros send their calls to guardedEntry and
// keep the definition under another name:
//   pluginEntryPoint (audioMaster)                            -> kwvst2::guardedEntry (audioMaster)
//   pluginEntryPoint (Vst2::audioMasterCallback audioMaster)  -> frameworkEntryPoint (Vst2::...)
#define pluginEntryPoint(argument) KW_ENTRY_##argument)
#define KW_ENTRY_audioMaster kwvst2::guardedEntry (audioMaster
#define KW_ENTRY_Vst2 frameworkEntryPoint (Vst2
#include <juce_audio_plugin_client/juce_audio_plugin_client_VST2.cpp>

#include "KwAudioGate.h"
#include "KwHostCalls.h"
#include "plugin/KwQuietMessageLoop.h"
#undef pluginEntryPoint
#undef KW_ENTRY_audioMaster
#undef KW_ENTRY_Vst2

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <cstdlib>

#include <dlfcn.h>

namespace kwvst2
{
namespace
{
// Long enough for a message thread that is only busy (applying a state, painting); a message
// thread that waits on the host costs the host this once.
constexpr int closeLockLimitMs = 250;

std::atomic<Vst2::AEffectDispatcherProc> frameworkDispatcher { nullptr };

// Instances the framework has made and not yet deleted. Each one's wrapper holds the framework's
// message thread, so while there is one, that thread exists.
std::atomic<int> liveInstances { 0 };

Vst2::VstIntPtr closeThroughFramework (Vst2::AEffect* effect)
{
    // The framework closes the instance and deletes its wrapper.
    const auto result = frameworkDispatcher.load() (effect, Vst2::effClose, 0, 0, nullptr, 0.0f);
    liveInstances.fetch_sub (1);
    return result;
}

// Asks the framework's message thread to end and looks for its end, where the framework's own wait
// sleeps 2 ms at a time. A woken thread ends within tens of microseconds, less than one short sleep
// takes with the kernel's timer slack, so the first fraction of a millisecond only yields. A thread
// still busy with a long message after a few milliseconds is left to the framework's wait.
void awaitMessageThreadEnd (juce::MessageThread& messageThread)
{
    messageThread.signalThreadShouldExit();
    const auto start = std::chrono::steady_clock::now();
    const auto yieldUntil = start + std::chrono::microseconds (300);
    const auto giveUpAt = start + std::chrono::milliseconds (20);
    while (messageThread.isRunning())
    {
        const auto now = std::chrono::steady_clock::now();
        if (now >= giveUpAt)
            break;
        if (now < yieldUntil)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for (std::chrono::microseconds (50));
    }
}

// Around a creation and the window calls the framework stops its message thread and runs the
// messages on the host's thread, and its wait for the thread to end sleeps in 2 ms steps: each
// such call cost the host at least 2 ms for a thread that ends within microseconds. Ended here
// first, the thread is found ended. A thread still busy with a long message after a few
// milliseconds is left to the framework's own wait. Only while an instance lives (the thread
// exists), and never on the message thread itself.
void endMessageThreadPromptly()
{
    if (liveInstances.load() <= 0)
        return;

    const juce::SharedResourcePointer<juce::MessageThread> messageThread;
    if (! messageThread->isRunning() || juce::Thread::getCurrentThread() == &messageThread.get())
        return;

    awaitMessageThreadEnd (messageThread.get());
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
        static LockWatchdog watchdog;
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
struct HandedOverCloses
{
    std::mutex mutex;
    std::condition_variable allDone;
    int outstanding = 0;
    std::vector<Vst2::AEffect*> putBack; // found the count's mutex held; posted again on its release
    bool waitsAtExit = false;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> keepFramework;
    std::unique_ptr<juce::SharedResourcePointer<juce::MessageThread>> keepMessageThread;
};

HandedOverCloses& handedOverCloses()
{
    static HandedOverCloses closes;
    return closes;
}

// Held by host threads around everything here that makes or ends the framework's initialisers.
std::mutex& frameworkCountMutex()
{
    static std::mutex mutex;
    return mutex;
}

void postClose (Vst2::AEffect* effect);

// A host thread's hold of the count's mutex; on release, closes the message thread put back
// meanwhile are posted again.
class FrameworkCountHold
{
public:
    FrameworkCountHold() : hold (frameworkCountMutex()) {}

    ~FrameworkCountHold()
    {
        std::vector<Vst2::AEffect*> again;
        {
            // Released inside the closes' mutex, so that the message thread either gets the count's
            // mutex or puts its close where this thread is about to look.
            auto& closes = handedOverCloses();
            const std::lock_guard<std::mutex> guard (closes.mutex);
            hold.unlock();
            again.swap (closes.putBack);
        }
        for (auto* effect : again)
            postClose (effect);
    }

private:
    std::unique_lock<std::mutex> hold;

    JUCE_DECLARE_NON_COPYABLE (FrameworkCountHold)
};

void keepLibraryLoaded()
{
    Dl_info info {};
    if (dladdr (reinterpret_cast<void*> (&keepLibraryLoaded), &info) != 0 && info.dli_fname != nullptr)
        dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

// A host that exits right after a handed-over close would otherwise tear the framework's statics
// down under a close still running on the message thread. Bounded: that close may never come.
void waitForHandedOverClosesAtExit()
{
    auto& closes = handedOverCloses();
    std::unique_lock<std::mutex> hold (closes.mutex);
    closes.allDone.wait_for (hold, std::chrono::seconds (2), [&] { return closes.outstanding == 0; });
}

class HandedOverClose : public juce::CallbackMessage
{
public:
    explicit HandedOverClose (Vst2::AEffect* effectIn) : effect (effectIn) {}

    void messageCallback() override
    {
        auto& closes = handedOverCloses();
        std::unique_lock<std::mutex> count (frameworkCountMutex(), std::defer_lock);
        {
            const std::lock_guard<std::mutex> hold (closes.mutex);
            if (! count.try_lock())
            {
                closes.putBack.push_back (effect);
                return;
            }
        }
        closeThroughFramework (effect);
        count.unlock();

        const std::lock_guard<std::mutex> hold (closes.mutex);
        if (--closes.outstanding == 0)
            closes.allDone.notify_all();
    }

private:
    Vst2::AEffect* effect;
};

void postClose (Vst2::AEffect* effect)
{
    (new HandedOverClose (effect))->post();
}

// On a host thread holding the count's mutex.
void handOverClose (Vst2::AEffect* effect)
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
            closes.waitsAtExit = std::atexit (waitForHandedOverClosesAtExit) == 0;
    }
    postClose (effect);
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

Vst2::VstIntPtr closeInstance (Vst2::AEffect* effect)
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr)
    {
        const FrameworkCountHold countHold;
        return closeThroughFramework (effect);
    }
    // Never made by a host, but the message thread must not wait for the count's mutex: a host
    // thread may hold it while it waits for the message manager's lock.
    if (manager->isThisTheMessageThread())
        return closeThroughFramework (effect);

    Vst2::VstIntPtr result = 1;
    const FrameworkCountHold countHold;
    {
        // Held past the wrapper, so that its going never stops the message thread or shuts the
        // framework down while this thread holds the message manager's lock; released after it,
        // in the framework's order.
        juce::ScopedJuceInitialiser_GUI keepFramework;
        juce::SharedResourcePointer<juce::MessageThread> keepMessageThread;
        {
            const BoundedMessageManagerLock lock (closeLockLimitMs);
            if (lock.isLocked())
                result = closeThroughFramework (effect);
            else
                handOverClose (effect);
        }
        // The last instance gone (a close handed over still counts), the message thread ends when
        // this hold goes: the usual delete in a project of one instance. Every change of the count
        // is made under the mutex this thread holds.
        if (liveInstances.load() == 0)
            awaitMessageThreadEnd (keepMessageThread.get());
    }
    releaseWhatHandedOverClosesKept();
    return result;
}

// Long enough for a restore of a large state whose message-thread work waits its full limit
// twice; a call that takes longer gets the close handed to it instead.
constexpr int closeWaitLimitMs = 2000;

// An idle call of the host's GUI thread runs the plug-in's messages for this long at most. The
// framework's own idle runs them until none is pending, which never happens while a host thread
// restores state faster than the message thread applies it: the host's window froze for as long
// as the restores went on. What is left runs in the next idle call.
constexpr int editIdleBudgetMs = 10;

std::atomic<Vst2::AEffectSetParameterProc> frameworkSetParameter { nullptr };
std::atomic<Vst2::AEffectGetParameterProc> frameworkGetParameter { nullptr };
std::atomic<Vst2::AEffectProcessProc> frameworkProcessReplacing { nullptr };
std::atomic<Vst2::AEffectProcessDoubleProc> frameworkProcessDoubleReplacing { nullptr };

Vst2::VstIntPtr boundedEditIdle()
{
    // As the framework's idle: the host's GUI thread is the message thread while a window is open.
    const juce::SharedResourcePointer<juce::HostDrivenEventLoop> hostDrivenEventLoop;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::milliseconds (editIdleBudgetMs);
    while (juce::dispatchNextMessageOnSystemQueue (true) && std::chrono::steady_clock::now() < giveUpAt)
    {
    }
    return 0;
}

// The calls in which the framework stops its message thread and runs the plug-in's messages on the
// host's thread, starting a new message thread as it returns (unless a window stays open): the
// window calls, and the host's content-scale call ("PreS", "AeCs"), which hosts send around a
// window's life as well.
bool runsMessagesOnHostThread (int opcode, int index, Vst2::VstIntPtr value)
{
    const auto scaleIndex = (int) juce::ByteOrder::bigEndianInt ("PreS");
    const auto scaleValue = (Vst2::VstIntPtr) (juce::int32) juce::ByteOrder::bigEndianInt ("AeCs");
    return opcode == Vst2::effEditGetRect || opcode == Vst2::effEditOpen || opcode == Vst2::effEditClose
        || opcode == Vst2::effEditIdle
        || (opcode == Vst2::effVendorSpecific && index == scaleIndex && value == scaleValue);
}

// The message thread the framework starts after such a call looks for messages every millisecond
// until the plug-in's quiet loop takes it over, which the plug-in's next slow tick would do: up to
// a second of a thousand wake-ups, and a close in that time waited up to a millisecond for the
// message manager's lock. The quiet loop is asked for at once. Called inside a host call of a
// living instance, whose wrapper holds the message thread, so none is made here.
void handMessagesBackToQuietLoop()
{
    if (liveInstances.load() <= 0 || KwQuietMessageLoop::isRunning())
        return;
    const juce::SharedResourcePointer<juce::MessageThread> messageThread;
    if (messageThread->isRunning())
        KwQuietMessageLoop::ensureRunningSoon();
}

// A host that closes an instance whose window it left open, from another thread than the one that
// ran the window: while a window is open the plug-in's messages run only inside the host's window
// calls, so the close could never have the message thread's lock, and the window would stay. The
// window goes first, on this thread, as the framework lets any host thread run its window calls.
void closeEditorLeftOpen (Vst2::AEffect* effect)
{
    if (! HostCalls::isEditorOpen (effect))
        return;
    endMessageThreadPromptly();
    const juce::SharedResourcePointer<juce::HostDrivenEventLoop> hostDrivenEventLoop;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    frameworkDispatcher.load() (effect, Vst2::effEditClose, 0, 0, nullptr, 0.0f);
    HostCalls::noteEditorOpen (effect, false);
}

Vst2::VstIntPtr closeWithEditor (Vst2::AEffect* effect)
{
    closeEditorLeftOpen (effect);
    return closeInstance (effect);
}

Vst2::VstIntPtr guardedClose (Vst2::AEffect* effect)
{
    switch (HostCalls::beginClose (effect, closeWaitLimitMs))
    {
        case HostCalls::Close::now:
        {
            const auto result = closeWithEditor (effect);
            HostCalls::finishClose (effect);
            return result;
        }
        case HostCalls::Close::handedOver:
            // The library must outlive the call that will close the instance.
            keepLibraryLoaded();
            return 1;
        case HostCalls::Close::notOpen:
            break;
    }
    return 0;
}

Vst2::VstIntPtr guardedDispatcher (Vst2::AEffect* effect, int opcode, int index, Vst2::VstIntPtr value,
                                   void* ptr, float opt)
{
    if (opcode == Vst2::effClose)
        return guardedClose (effect);

    const HostCalls::Inside inside (effect);
    if (! inside)
        return 0;

    const bool messagesOnThisThread = runsMessagesOnHostThread (opcode, index, value);
    if (messagesOnThisThread)
        endMessageThreadPromptly();

    const auto result = opcode == Vst2::effEditIdle
                          ? boundedEditIdle()
                          : inside.audioGate().dispatch (frameworkDispatcher.load(), effect, opcode, index, value, ptr, opt);
    if (messagesOnThisThread)
        handMessagesBackToQuietLoop();
    if (opcode == Vst2::effEditOpen || opcode == Vst2::effEditClose)
        HostCalls::noteEditorOpen (effect, opcode == Vst2::effEditOpen && result != 0);

    // Notices the plug-in's own threads made wait for a thread of the host's: this one. Not in the
    // call that hands the audio thread its events just before a block.
    if (inside.isOutermost() && opcode != Vst2::effProcessEvents)
        HostCalls::deliverNotices (effect, frameworkGetParameter.load());
    return result;
}

void guardedSetParameter (Vst2::AEffect* effect, int index, float value)
{
    if (const HostCalls::Inside inside { effect })
        frameworkSetParameter.load() (effect, index, value);
}

float guardedGetParameter (Vst2::AEffect* effect, int index)
{
    if (const HostCalls::Inside inside { effect })
        return frameworkGetParameter.load() (effect, index);
    return 0.0f;
}

void guardedProcessReplacing (Vst2::AEffect* effect, float** inputs, float** outputs, int numSamples)
{
    if (const HostCalls::Inside inside { effect })
        inside.audioGate().process (frameworkProcessReplacing.load(), effect, inputs, outputs, numSamples);
}

void guardedProcessDoubleReplacing (Vst2::AEffect* effect, double** inputs, double** outputs, int numSamples)
{
    if (const HostCalls::Inside inside { effect })
        inside.audioGate().process (frameworkProcessDoubleReplacing.load(), effect, inputs, outputs, numSamples);
}

// Everything the framework tells the host goes through here. The plug-in's own message thread (a
// thread the host never made) keeps its notices for the host's next call; everything else, and
// every question the host must answer now, goes straight through.
Vst2::VstIntPtr relayedHostCallback (Vst2::AEffect* effect, int opcode, int index, Vst2::VstIntPtr value, void* ptr,
                                     float opt)
{
    if (! HostCalls::isInsideHostCall() && HostCalls::deferNotice (effect, opcode, index))
        return opcode == Vst2::audioMasterIOChanged ? 1 : 0;
    if (auto host = HostCalls::hostOf (effect))
        return host (effect, opcode, index, value, ptr, opt);
    return 0;
}
} // namespace

Vst2::AEffect* guardedEntry (Vst2::audioMasterCallback audioMaster)
{
    Vst2::AEffect* effect = nullptr;
    {
        const FrameworkCountHold countHold;
        endMessageThreadPromptly();
        HostCalls::setHostOfInstanceBeingMade (audioMaster);
        effect = frameworkEntryPoint (relayedHostCallback);
        HostCalls::setHostOfInstanceBeingMade (nullptr);
        if (effect != nullptr)
            liveInstances.fetch_add (1);
    }
    if (effect == nullptr)
        return nullptr;

    frameworkDispatcher.store (effect->dispatcher);
    HostCalls::setCloser (closeWithEditor);
    if (! HostCalls::add (effect, audioMaster))
    {
        // Every slot taken: this instance goes without the guard, as the framework made it.
        effect->dispatcher = [] (Vst2::AEffect* e, int opcode, int index, Vst2::VstIntPtr value, void* ptr, float opt)
        {
            return opcode == Vst2::effClose ? closeInstance (e) : frameworkDispatcher.load() (e, opcode, index, value, ptr, opt);
        };
        return effect;
    }

    frameworkSetParameter.store (effect->setParameter);
    frameworkGetParameter.store (effect->getParameter);
    frameworkProcessReplacing.store (effect->processReplacing);
    frameworkProcessDoubleReplacing.store (effect->processDoubleReplacing);
    effect->dispatcher = guardedDispatcher;
    effect->setParameter = guardedSetParameter;
    effect->getParameter = guardedGetParameter;
    if (effect->processReplacing != nullptr)
        effect->processReplacing = guardedProcessReplacing;
    if (effect->processDoubleReplacing != nullptr)
        effect->processDoubleReplacing = guardedProcessDoubleReplacing;
    return effect;
}
} // namespace kwvst2
