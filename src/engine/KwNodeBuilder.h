#pragma once

#include <semaphore.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

// The instance's own thread for building effect nodes (`KW node build`). No host thread can hold
// it: the host's GUI thread, in whose calls the message thread runs while a window is open, may
// stall for seconds, and a block that needs a node must never wait behind it. The thread sleeps
// until woken (no wake-up while no type change is in flight), then runs rounds until a round
// finds nothing more to do.
class KwNodeBuilder
{
public:
    // What one round found: it built (or placed) a node, or work it can take at once, so the next
    // round follows at once; work may still come that no one wakes the thread for (it looks again
    // after pendingLookMs, KwEntryLimits.h); or nothing is left until the next wake.
    enum class Round
    {
        built,
        pending,
        idle
    };

    explicit KwNodeBuilder (std::function<Round()> roundToRun);
    ~KwNodeBuilder();

    // Off the audio thread: starts the thread unless it runs. False when no thread could be
    // started; the caller then builds on its own.
    bool start();
    // Off the audio thread: ends the thread, waiting for the round under way (one node's build).
    void stop();
    bool isRunning() const noexcept { return running.load (std::memory_order_acquire); }

    // Any thread, the audio thread included (a unit's type is set on whichever thread the host
    // sets parameters from): the builder runs a round soon. A semaphore's post, which never waits
    // and allocates nothing, and only when the builder has not been woken since its last round began.
    void wake() noexcept;

    // Rounds finished so far: a block that waits for a node counts the rounds it saw.
    unsigned int roundsRun() const noexcept { return rounds.load(); }

    // A block that needs a node the builder has not placed yet: sleeps until a round after the
    // `seen` one has finished, or until the deadline (the steady clock). False at the deadline.
    // The deadline is kept to the microsecond: a block that may be one of a burst in playback is
    // allowed one node's build, not a millisecond rounded up and another for each round that ends
    // without its node.
    bool waitForRoundAfter (unsigned int seen, std::chrono::steady_clock::time_point deadline) noexcept;

private:
    void run();

    std::function<Round()> round;
    sem_t wakeUp {};
    std::atomic<bool> woken { false };
    std::atomic<bool> stopping { false };
    std::atomic<bool> running { false };
    // Sequentially consistent, with the count of blocks asleep on it: a round that ends as a
    // block lies down either is seen by it or sees it and wakes it.
    std::atomic<unsigned int> rounds { 0 };
    std::atomic<int> roundWaiters { 0 };
    std::thread thread;
};
