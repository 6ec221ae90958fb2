#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// The end of a round of timers, as the timer thread waits for it (the copy of juce_Timer.cpp).
// The framework's event wakes its waiter while still holding its own mutex, so the woken thread
// sleeps once more on that mutex, and its look without waiting (a wait of 0 ms) goes to sleep in
// the kernel on a time already past: in every round of timers, two wake-ups for nothing. This one
// lets go of its mutex first and only looks when told not to wait. Reset by the wait that sees
// it, as the framework's.
class KwRoundEnded
{
public:
    bool wait (int timeOutMs)
    {
        std::unique_lock<std::mutex> held (mutex);
        const bool arrived = triggered
                             || (timeOutMs > 0
                                 && condition.wait_for (held, std::chrono::milliseconds (timeOutMs), [this] { return triggered; }));
        triggered = false;
        return arrived;
    }

    void signal()
    {
        {
            const std::lock_guard<std::mutex> held (mutex);
            triggered = true;
        }
        condition.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable condition;
    bool triggered = false;
};
