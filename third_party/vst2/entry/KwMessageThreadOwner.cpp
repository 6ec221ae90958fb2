#include "KwMessageThreadOwner.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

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

std::atomic<MessageThreadOwner::Runner> runner { nullptr };

struct Pending
{
    std::mutex mutex;
    std::vector<HostCalls::Ticket> tickets;
};

Pending& pending()
{
    static Pending closes;
    return closes;
}

bool takeOne (HostCalls::Ticket& ticket)
{
    auto& closes = pending();
    const std::lock_guard<std::mutex> hold (closes.mutex);
    if (closes.tickets.empty())
        return false;
    ticket = closes.tickets.back();
    closes.tickets.pop_back();
    return true;
}

bool anyPending()
{
    auto& closes = pending();
    const std::lock_guard<std::mutex> hold (closes.mutex);
    return ! closes.tickets.empty();
}

// On the owner's thread, holding it.
void runPending()
{
    HostCalls::Ticket ticket;
    while (takeOne (ticket))
        if (auto run = runner.load())
            run (ticket);
}

// A close handed over just as the owner let go finds no owner to run it: whoever adds one or lets
// go looks again, so that one of them runs it.
void runPendingIfFree()
{
    while (anyPending())
    {
        if (! ownership().try_lock())
            return;
        holdDepth = 1;
        runPending();
        holdDepth = 0;
        ownership().unlock();
    }
}
} // namespace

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
    runPending();
    holdDepth = 0;
    ownership().unlock();
    runPendingIfFree();
}

void MessageThreadOwner::setRunner (Runner runnerIn) noexcept
{
    runner.store (runnerIn);
}

void MessageThreadOwner::handOver (HostCalls::Ticket ticket)
{
    {
        auto& closes = pending();
        const std::lock_guard<std::mutex> hold (closes.mutex);
        closes.tickets.push_back (ticket);
    }
    if (holdDepth == 0)
        runPendingIfFree();
}
} // namespace kwvst2
