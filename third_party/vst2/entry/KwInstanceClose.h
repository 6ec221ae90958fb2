// How an instance of KW-ORVIK2 closes, and every wait and limit on the way (the block at the top of
// KwInstanceClose.cpp).
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "KwEntryLimits.h"
#include "KwHostCalls.h"

#include <mutex>

namespace kwvst2
{
class InstanceClose
{
public:
    // The framework's own dispatcher, which closes an instance and deletes its wrapper.
    static void setFrameworkDispatcher (Vst2::AEffectDispatcherProc dispatcher) noexcept;

    // The host's effClose of a guarded instance: 1 when it is closed or will be, 0 when unknown.
    static Vst2::VstIntPtr guardedClose (Vst2::AEffect* effect);
    // An instance that goes without the guard (every slot taken).
    static Vst2::VstIntPtr unguardedClose (Vst2::AEffect* effect);

    // The framework made an instance.
    static void instanceMade() noexcept;
    static bool anyInstanceLives() noexcept;

    // Before a call in which the framework stops its message thread: ended here first, the thread
    // is found ended, where the framework's own wait would sleep 2 ms at least.
    static void endMessageThreadPromptly();

    // Held by host threads around everything that makes or ends the framework's initialisers.
    class FrameworkCountHold
    {
    public:
        FrameworkCountHold();
        ~FrameworkCountHold();

    private:
        std::unique_lock<std::mutex> hold;

        FrameworkCountHold (const FrameworkCountHold&) = delete;
        FrameworkCountHold& operator= (const FrameworkCountHold&) = delete;
    };

private:
    // A close whose ticket says now: holding the owner, takes the window down if the host left it
    // open, closes the instance, finishes the ticket; posted when the owner cannot be had.
    static Vst2::VstIntPtr closeNow (HostCalls::Ticket ticket);
};
} // namespace kwvst2
