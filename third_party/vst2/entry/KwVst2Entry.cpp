// KW-ORVIK2's VST2 entry: the framework's VST2 client wrapper, compiled here so that every host
// call goes through our own entry points first.
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A host is many threads: every call of the host into an instance is counted (KwHostCalls), so a
// close waits for the calls already inside and refuses the ones that come during or after it
// (KwInstanceClose). Three more things the wrapper does are changed here: its window and idle
// calls make the calling host thread the process's message thread, which one host thread at a
// time may be (KwMessageThreadOwner); its idle call runs the plug-in's messages for a bounded
// time; and what the plug-in tells the host from a thread the host never made waits for the
// host's next call.

// The macros below match JUCE 7.0.5's spelling of the wrapper's entry: another release may spell
// it otherwise.
#include <juce_core/juce_core.h>
#if JUCE_MAJOR_VERSION != 7 || JUCE_MINOR_VERSION != 0 || JUCE_BUILDNUMBER != 5
 #error "KwVst2Entry.cpp is made for JUCE 7.0.5: it renames pluginEntryPoint in that release's juce_VST_Wrapper.cpp through macros and runs its host-driven event loop. Check both against this JUCE release before building with it."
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
// The wrapper's own statics (its speaker tables) are read only inside host calls, never by a
// thread of the plug-in's that outlives the exit; the rule against exit-time destructors is for
// what those threads read, so it stops at the framework's file.
#if defined(__clang__)
 #pragma clang diagnostic push
 #pragma clang diagnostic ignored "-Wexit-time-destructors"
#endif
#include <juce_audio_plugin_client/juce_audio_plugin_client_VST2.cpp>
#if defined(__clang__)
 #pragma clang diagnostic pop
#endif

#include "KwAudioGate.h"
#include "KwBecomeMessageThread.h"
#include "KwEntryLimits.h"
#include "KwHostCalls.h"
#include "KwInstanceClose.h"
#include "KwMessageDeadline.h"
#include "KwHostIdleTimers.h"
#include "KwMessageThreadOwner.h"
#include "KwQuietMessageLoop.h"
#undef pluginEntryPoint
#undef KW_ENTRY_audioMaster
#undef KW_ENTRY_Vst2

#include <atomic>
#include <chrono>

namespace kwvst2
{
namespace
{
std::atomic<Vst2::AEffectDispatcherProc> frameworkDispatcher { nullptr };
std::atomic<Vst2::AEffectSetParameterProc> frameworkSetParameter { nullptr };
std::atomic<Vst2::AEffectGetParameterProc> frameworkGetParameter { nullptr };
std::atomic<Vst2::AEffectProcessProc> frameworkProcessReplacing { nullptr };
std::atomic<Vst2::AEffectProcessDoubleProc> frameworkProcessDoubleReplacing { nullptr };

// The framework's own idle runs the plug-in's messages until none is pending, which never happens
// while a host thread restores state faster than the message thread applies it: the host's window
// froze for as long as the restores went on. What is left runs in the next idle call.
Vst2::VstIntPtr boundedEditIdle()
{
    // As the framework's idle: the host's GUI thread is the message thread while a window is open.
    const BecomeMessageThread messageThreadHere;

    // A message that can stop early (the round of posted messages, the timers' round, a window's
    // paint) ends with the call too, and goes on in the next one.
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::milliseconds (limits::editIdleBudgetMs);
    const MessageDeadline::Scope deadline (giveUpAt);
    // The due timers and the messages each run at least one piece of work even past the call's
    // time: when the timers took it all, the messages go first in the next call, so that a call
    // runs on past its time by one piece at most and neither side waits for good.
    static bool messagesFirst = false;
    if (! std::exchange (messagesFirst, false))
    {
        juce::KwHostIdleTimers::runDueTimers();
        if (MessageDeadline::passed())
        {
            messagesFirst = true;
            return 0;
        }
    }
    while (juce::dispatchNextMessageOnSystemQueue (true) && std::chrono::steady_clock::now() < giveUpAt)
    {
    }
    if (! MessageDeadline::passed())
        juce::KwHostIdleTimers::runDueTimers();
    return 0;
}

// The peer of the window just made: the newest that holds an editor (the editor may have made
// windows of its own since). On the message thread, in the window call that opened it.
juce::ComponentPeer* newEditorPeer()
{
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            for (auto* child : peer->getComponent().getChildren())
                if (dynamic_cast<juce::AudioProcessorEditor*> (child) != nullptr)
                    return peer;
    return nullptr;
}

// A new window's first paint is its costliest (every panel drawn for the first time), which idle
// calls could only split into many slices: it is done here, in the open call, which a host waits
// for anyway. What the host's window manager uncovers later is then sent from what is painted.
// Another instance's window waits for its idle call.
void paintNewWindow (juce::ComponentPeer* peer)
{
    if (peer != nullptr)
        peer->performAnyPendingRepaintsNow();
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
    if (! InstanceClose::anyInstanceLives() || KwQuietMessageLoop::isRunning())
        return;
    const juce::SharedResourcePointer<juce::MessageThread> messageThread;
    if (messageThread->isRunning())
        KwQuietMessageLoop::ensureRunningSoon();
}

// A call in which the framework makes this thread the process's message thread, holding it.
Vst2::VstIntPtr messageThreadCall (const HostCalls::Inside& inside, Vst2::AEffect* effect, int opcode, int index,
                                   Vst2::VstIntPtr value, void* ptr, float opt)
{
    // An idle call that waits longer than its budget is better skipped: the next one comes soon. A
    // window call refused leaves the host an empty window: it waits its turn unless a hold is stuck.
    const auto owner = opcode == Vst2::effEditIdle ? MessageThreadOwner::Hold (limits::editIdleBudgetMs)
                                                   : MessageThreadOwner::Hold (MessageThreadOwner::Hold::UntilStuck {});
    if (! owner)
        return 0;

    InstanceClose::endMessageThreadPromptly();
    const auto result = opcode == Vst2::effEditIdle ? boundedEditIdle()
                                                    : frameworkDispatcher.load() (effect, opcode, index, value, ptr, opt);
    if (opcode == Vst2::effEditOpen && result != 0)
    {
        // Noted before the look below: a close that begins after it finds the window open and
        // takes it down itself. The framework made the window that holds the editor right in the
        // host's: a close that must leave it there takes out that window alone.
        auto* peer = newEditorPeer();
        HostCalls::noteEditorOpen (effect, true, reinterpret_cast<std::uintptr_t> (ptr),
                                   peer != nullptr ? reinterpret_cast<std::uintptr_t> (peer->getNativeHandle()) : 0);
        if (inside.closeBegun())
        {
            // The host closed the instance while its window was being opened, and no window call
            // will come for it again: the window would stay in the host's window, and the close,
            // which runs only once no window keeps the framework's message thread stopped, would
            // wait for the process's end, after the host had destroyed its window and the
            // plug-in's with it. The window goes now, while the host's still holds it.
            frameworkDispatcher.load() (effect, Vst2::effEditClose, 0, 0, nullptr, 0.0f);
            HostCalls::noteEditorOpen (effect, false);
            handMessagesBackToQuietLoop();
            return 0;
        }
        paintNewWindow (peer);
    }
    handMessagesBackToQuietLoop();
    // An open window was noted above.
    if (opcode == Vst2::effEditClose || (opcode == Vst2::effEditOpen && result == 0))
        HostCalls::noteEditorOpen (effect, false);
    return result;
}

Vst2::VstIntPtr guardedDispatcher (Vst2::AEffect* effect, int opcode, int index, Vst2::VstIntPtr value,
                                   void* ptr, float opt)
{
    if (opcode == Vst2::effClose)
        return InstanceClose::guardedClose (effect);

    // Notices the plug-in's own threads made wait for a thread of the host's: this one, as its
    // call ends. Not in the call that hands the audio thread its events just before a block.
    const HostCalls::Inside inside (effect, opcode == Vst2::effProcessEvents ? HostCalls::Inside::Notices::keep
                                                                              : HostCalls::Inside::Notices::deliver);
    if (! inside)
        return 0;
    if (runsMessagesOnHostThread (opcode, index, value))
        return messageThreadCall (inside, effect, opcode, index, value, ptr, opt);
    return inside.audioGate().dispatch (frameworkDispatcher.load(), effect, opcode, index, value, ptr, opt);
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
        inside.audioGate().process (frameworkProcessReplacing.load(), effect, inputs, outputs, numSamples,
                                    frameworkDispatcher.load());
}

void guardedProcessDoubleReplacing (Vst2::AEffect* effect, double** inputs, double** outputs, int numSamples)
{
    if (const HostCalls::Inside inside { effect })
        inside.audioGate().process (frameworkProcessDoubleReplacing.load(), effect, inputs, outputs, numSamples,
                                    frameworkDispatcher.load());
}

// Everything the framework tells the host goes through here. The plug-in's own message thread (a
// thread the host never made) keeps its notices for the host's next call; everything else, and
// every question the host must answer now, goes straight through, while the instance is open.
Vst2::VstIntPtr relayedHostCallback (Vst2::AEffect* effect, int opcode, int index, Vst2::VstIntPtr value, void* ptr,
                                     float opt)
{
    if (! HostCalls::isInsideHostCall() && HostCalls::deferNotice (effect, opcode, index))
        return opcode == Vst2::audioMasterIOChanged ? 1 : 0;
    if (auto host = HostCalls::hostOf (effect))
    {
        const MessageThreadOwner::HostCallback inHost;
        return host (effect, opcode, index, value, ptr, opt);
    }
    return 0;
}
} // namespace

Vst2::AEffect* guardedEntry (Vst2::audioMasterCallback audioMaster)
{
    // The framework makes this thread the message thread while it makes the instance when no
    // window is open. A creation refused is an instance the host's project loses: it waits its
    // turn unless a hold is stuck.
    const MessageThreadOwner::Hold owner (MessageThreadOwner::Hold::UntilStuck {});
    if (! owner)
        return nullptr;

    Vst2::AEffect* effect = nullptr;
    {
        const InstanceClose::FrameworkCountHold countHold;
        InstanceClose::endMessageThreadPromptly();
        const HostCalls::MakingInstance making (audioMaster);
        effect = frameworkEntryPoint (relayedHostCallback);
        if (effect != nullptr)
            InstanceClose::instanceMade();
    }
    if (effect == nullptr)
        return nullptr;

    frameworkDispatcher.store (effect->dispatcher);
    InstanceClose::setFrameworkDispatcher (effect->dispatcher);
    HostCalls::setParameterReader (effect->getParameter);
    if (! HostCalls::add (effect, audioMaster))
    {
        // Every slot taken: this instance goes without the guard, as the framework made it.
        effect->dispatcher = [] (Vst2::AEffect* e, int opcode, int index, Vst2::VstIntPtr value, void* ptr, float opt)
        {
            return opcode == Vst2::effClose ? InstanceClose::unguardedClose (e)
                                            : frameworkDispatcher.load() (e, opcode, index, value, ptr, opt);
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
