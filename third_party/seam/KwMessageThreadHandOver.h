// Which thread the message manager makes the message thread when a thread asks to be it.
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Why: the message thread owner hands the message thread, as a hold ends, to a parked thread that
// runs nothing. Only that thread's id matters, so the holder stores it itself: waking the parked
// thread at every host idle call, and waiting for it, only so that it could name itself, cost a
// futex round trip and two task switches per call while a window stayed open.
#pragma once

namespace kwvst2
{
class MessageThreadHandOver
{
public:
    // The framework's thread id (a pthread_t on Linux).
    using ThreadId = void*;

    // For the length of one call of setCurrentThreadAsMessageThread on this thread: that call makes
    // the given thread the message thread instead of this one. The given thread must live and be
    // no host thread as long as it stays the message thread.
    class Scope
    {
    public:
        explicit Scope (ThreadId thread) noexcept { target = thread; }
        ~Scope() { target = nullptr; }
        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;
    };

    static ThreadId threadToMake (ThreadId caller) noexcept { return target != nullptr ? target : caller; }

private:
    // Initial-exec, as the entry's other thread-locals.
    __attribute__ ((tls_model ("initial-exec"))) static inline thread_local ThreadId target = nullptr;
};
} // namespace kwvst2
