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
// The slots are also where the instance's notices to the host wait (automation, latency, display)
// when they were made on a thread the host never gave the plug-in, until the host's next call
// on a thread of its own delivers them.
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

    // How a close goes on.
    enum class Close
    {
        now,         // no call is inside: the caller closes the instance now
        handedOver,  // calls are still inside: the last of them to leave closes it
        notOpen,     // unknown, or another close has begun
    };

    // A host's call while it is inside the instance. False (and nothing may be touched) when the
    // instance is unknown or closing. Leaving as the last call of a handed-over close closes it.
    class Inside
    {
    public:
        explicit Inside (Vst2::AEffect* effect) noexcept;
        ~Inside();
        explicit operator bool() const noexcept { return slot != nullptr; }
        // True when no other host call is open on this thread around this one.
        bool isOutermost() const noexcept;
        // The instance's gate between its audio callback and its re-prepares.
        AudioGate& audioGate() const noexcept;

    private:
        Vst2::AEffect* effect;
        Slot* slot = nullptr;

        Inside (const Inside&) = delete;
        Inside& operator= (const Inside&) = delete;
    };

    // What closes an instance in the end (the framework's close, with its own locking).
    using Closer = Vst2::VstIntPtr (*) (Vst2::AEffect*);
    static void setCloser (Closer closer) noexcept;

    // False when every slot is taken: the instance then goes unguarded.
    static bool add (Vst2::AEffect* effect, Vst2::audioMasterCallback host) noexcept;

    // Waits up to the limit for the calls inside, unless the caller is itself inside a host call
    // (a close from within a callback cannot wait for the call it came from).
    static Close beginClose (Vst2::AEffect* effect, int waitLimitMs) noexcept;
    // After Close::now: the caller has closed the instance, its slot is free again.
    static void finishClose (Vst2::AEffect* effect) noexcept;

    // Whether the instance's editor is open, as its window calls left it.
    static void noteEditorOpen (Vst2::AEffect* effect, bool isOpen) noexcept;
    static bool isEditorOpen (Vst2::AEffect* effect) noexcept;

    // True while the calling thread is inside any host call into any instance.
    static bool isInsideHostCall() noexcept;

    // The host's callback of an instance; the callback of the instance being made when the
    // instance is not known yet (the framework asks the host things while it makes it).
    static Vst2::audioMasterCallback hostOf (Vst2::AEffect* effect) noexcept;
    static void setHostOfInstanceBeingMade (Vst2::audioMasterCallback host) noexcept;

    // A notice that may wait for the host's next call: true when it was kept for later.
    static bool deferNotice (Vst2::AEffect* effect, int opcode, int index) noexcept;
    // Delivers the notices kept for the instance, on the calling (host's) thread.
    using ParameterReader = float (*) (Vst2::AEffect*, int);
    static void deliverNotices (Vst2::AEffect* effect, ParameterReader readParameter);
};
} // namespace kwvst2
