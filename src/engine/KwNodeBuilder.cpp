#include "KwNodeBuilder.h"

#include "KwEntryLimits.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <system_error>

KwNodeBuilder::KwNodeBuilder (std::function<Round()> roundToRun) : round (std::move (roundToRun))
{
    sem_init (&wakeUp, 0, 0);
}

KwNodeBuilder::~KwNodeBuilder()
{
    stop();
    sem_destroy (&wakeUp);
}

bool KwNodeBuilder::start()
{
    if (isRunning())
        return true;

    stopping.store (false);
    try
    {
        thread = std::thread ([this] { run(); });
        // Named by this thread, the moment it exists: a name the new thread gave itself comes
        // only once it first runs, and until then a host's list of threads (or a debugger) shows
        // it under the name of the host's thread that started it.
        pthread_setname_np (thread.native_handle(), "KW node build");
    }
    catch (const std::system_error&)
    {
        return false;
    }
    running.store (true, std::memory_order_release);
    // Whatever was asked for before the thread ran is looked at in its first round.
    wake();
    return true;
}

void KwNodeBuilder::stop()
{
    if (! thread.joinable())
        return;

    stopping.store (true);
    sem_post (&wakeUp);
    thread.join();
    running.store (false, std::memory_order_release);
}

void KwNodeBuilder::wake() noexcept
{
    if (! woken.exchange (true))
        sem_post (&wakeUp);
}

bool KwNodeBuilder::waitForRoundAfter (unsigned int seen, std::chrono::steady_clock::time_point deadline) noexcept
{
    static_assert (sizeof (rounds) == sizeof (unsigned int) && std::atomic<unsigned int>::is_always_lock_free);

    // The steady clock is CLOCK_MONOTONIC, the clock an absolute futex wait counts on.
    const auto sinceEpoch = deadline.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds> (sinceEpoch);
    const timespec until { (time_t) seconds.count(),
                           (long) std::chrono::duration_cast<std::chrono::nanoseconds> (sinceEpoch - seconds).count() };

    roundWaiters.fetch_add (1);
    bool ended = true;
    while (rounds.load() == seen)
    {
        const auto result = syscall (SYS_futex, reinterpret_cast<unsigned int*> (&rounds),
                                     FUTEX_WAIT_BITSET_PRIVATE, seen, &until, nullptr, FUTEX_BITSET_MATCH_ANY);
        if (result != 0 && errno == ETIMEDOUT)
        {
            ended = rounds.load() != seen;
            break;
        }
    }
    roundWaiters.fetch_sub (1);
    return ended;
}

void KwNodeBuilder::run()
{

    while (! stopping.load())
    {
        // Cleared before the round looks: a wake that comes during the round posts again, and
        // the sleep below returns at once for another round.
        woken.store (false);
        const auto found = round();
        rounds.fetch_add (1);
        if (roundWaiters.load() > 0)
            syscall (SYS_futex, reinterpret_cast<unsigned int*> (&rounds), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);

        if (found == Round::built)
            continue;

        if (found == Round::pending)
        {
            timespec until {};
            clock_gettime (CLOCK_MONOTONIC, &until);
            until.tv_nsec += kwvst2::limits::pendingLookMs * 1000000L;
            if (until.tv_nsec >= 1000000000L)
            {
                until.tv_sec += 1;
                until.tv_nsec -= 1000000000L;
            }
            while (sem_clockwait (&wakeUp, CLOCK_MONOTONIC, &until) != 0 && errno == EINTR)
            {
            }
            continue;
        }

        while (sem_wait (&wakeUp) != 0 && errno == EINTR)
        {
        }
    }
}
