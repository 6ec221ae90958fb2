// Every call a host makes into one of KW-ORVIK2's instances, counted, so that the instance's close
// waits for the calls already inside and refuses those that come during or after it.
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Why: a host is many threads. One may restore a project's state into an instance while its main
// thread closes that instance (the user removed the plug-in while the project loaded); the
// framework's wrapper would free the processor under the restore. Each instance has a slot here,
// found by the instance's address alone, so that a call made with the address of an instance
// already closed is refused without reading anything of it.
//
// A slot holds: the instance's address (a tombstone once it has gone), its state and the number
// of host calls inside it (one word, changed in single atomic steps), the host's callback, the
// notices waiting for the host (automation by parameter, a new latency, a display update) and
// whether the host left the instance's window open.
//
//   state        | what comes                          | next state
//   -------------+-------------------------------------+-----------------------------------------
//   free         | add                                 | open
//   open         | a host call                         | open, one more call inside
//   open         | beginClose, no call inside          | closingNow (ticket: now)
//   open         | beginClose, calls still inside at   | handedOver (ticket: handedOver)
//                |   the end of its wait               |
//   closing      | (beginClose waiting for the calls)  | closingNow or handedOver
//   handedOver   | the last call inside leaves         | handedOver, no call inside
//   handedOver   | ticket.takeOver(), no call inside   | closingNow (the ticket: now)
//   closingNow   | ticket.finish()                     | free (the address a tombstone)
//   any but open | a host call, beginClose             | refused, unchanged
//
// A call leaving never closes the instance: it may be a process call on the host's audio thread,
// which must not free, lock or wait. The close handed over is finished on the message thread.
//
// Once a close has begun the instance says nothing more to its host: notices waiting are
// dropped, a call still inside delivers none, and hostOf() gives no callback for the instance.
//
// Notices the plug-in makes on a thread the host never gave it wait in the slot until the host's
// next call on a thread of its own ends: the end of the outermost call delivers them.
#pragma once

namespace Vst2
{
#include "pluginterfaces/vst2.x/aeffect.h"
#include "pluginterfaces/vst2.x/aeffectx.h"
}

#include <atomic>
#include <cstdint>

namespace kwvst2
{
class AudioGate;

class HostCalls
{
public:
    struct Slot;

    // A close, from its beginning to the moment its slot is free again.
    class Ticket
    {
    public:
        enum class Route
        {
            now,         // no call is inside: the holder closes the instance, then finishes
            handedOver,  // calls are still inside: closed once they have left (takeOver)
            notOpen,     // unknown, or another close has begun
        };

        Route route() const noexcept { return how; }
        Vst2::AEffect* effect() const noexcept { return instance; }
        // Whether the host left the instance's window open: the close must take it down.
        bool windowOpen() const noexcept { return window; }
        // The host's window the instance's window was opened in (0: none, or not known).
        std::uintptr_t hostWindow() const noexcept { return window ? parent : 0; }
        // The plug-in's own window the framework made inside it (0: none, or not known).
        std::uintptr_t ownWindow() const noexcept { return window ? own : 0; }
        // After Route::now, once the instance is closed: its slot is free again.
        void finish() noexcept;
        // Route::handedOver: true once no call is inside any more, and the ticket is Route::now
        // from then on (whether the window is open, as it is now); false while one is.
        bool takeOver() noexcept;

    private:
        friend class HostCalls;
        Vst2::AEffect* instance = nullptr;
        Slot* slot = nullptr;
        Route how = Route::notOpen;
        bool window = false;
        std::uintptr_t parent = 0;
        std::uintptr_t own = 0;
    };

    // A host's call while it is inside the instance. False (and nothing may be touched) when the
    // instance is unknown or closing. Its end, when it is the outermost call of its thread and
    // delivers, hands the host what waited for it.
    class Inside
    {
    public:
        enum class Notices
        {
            keep,     // the call must not make callbacks at its end (audio, parameters, events)
            deliver,
        };

        explicit Inside (Vst2::AEffect* effect, Notices notices = Notices::keep) noexcept;
        ~Inside();
        explicit operator bool() const noexcept { return slot != nullptr; }
        // The instance's gate between its audio callback and its re-prepares.
        AudioGate& audioGate() const noexcept;
        // Whether the instance's close has begun since this call came in (the close waits for
        // the call, or has handed itself over to end once the call has left).
        bool closeBegun() const noexcept;

    private:
        Vst2::AEffect* effect;
        Slot* slot = nullptr;
        Notices notices;

        Inside (const Inside&) = delete;
        Inside& operator= (const Inside&) = delete;
    };

    // Reads a parameter's value for the automation notices delivered to the host.
    using ParameterReader = float (*) (Vst2::AEffect*, int);
    static void setParameterReader (ParameterReader reader) noexcept;

    // False when every slot is taken: the instance then goes unguarded.
    static bool add (Vst2::AEffect* effect, Vst2::audioMasterCallback host) noexcept;

    // Waits up to the limit for the calls inside, unless the caller is itself inside a host call
    // (a close from within a callback cannot wait for the call it came from).
    static Ticket beginClose (Vst2::AEffect* effect, int waitLimitMs) noexcept;

    // Whether the instance's editor is open, as its window calls left it, in which of the host's
    // windows, and which window of the plug-in's holds it there.
    static void noteEditorOpen (Vst2::AEffect* effect, bool isOpen, std::uintptr_t hostWindow = 0,
                                std::uintptr_t ownWindow = 0) noexcept;

    // True while the calling thread is inside any host call into any instance.
    static bool isInsideHostCall() noexcept;

    // The host's callback of an open instance. For an instance it does not know: the host of the
    // instance this thread is making, if it is making one (the framework asks the host things
    // before the instance is known), or none.
    static Vst2::audioMasterCallback hostOf (Vst2::AEffect* effect) noexcept;

    // While it lives, the calling thread is making an instance for this host.
    class MakingInstance
    {
    public:
        explicit MakingInstance (Vst2::audioMasterCallback host) noexcept;
        ~MakingInstance();

    private:
        MakingInstance (const MakingInstance&) = delete;
        MakingInstance& operator= (const MakingInstance&) = delete;
    };

    // A notice that may wait for the host's next call: true when it was kept for later, or dropped
    // because the instance is closing.
    static bool deferNotice (Vst2::AEffect* effect, int opcode, int index) noexcept;

private:
    static Ticket ticketFor (Vst2::AEffect* effect, Slot* slot, Ticket::Route route) noexcept;
};
} // namespace kwvst2
