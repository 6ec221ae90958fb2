#include "support/ThreadTasks.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <array>
#include <chrono>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

struct CountingTimer : juce::Timer
{
    void timerCallback() override
    {
        if (calls++ == 0)
            firstCall = Clock::now();
    }
    int calls = 0;
    Clock::time_point firstCall;
};

// How often the framework's timer thread went to sleep.
long timerThreadSleeps()
{
    const auto tasks = kwtest::threadTasksNamed ("KW timers");
    return tasks.isEmpty() ? -1 : kwtest::voluntarySwitches (tasks.getFirst());
}
} // namespace

// Each test runs in a process of its own: no other timer runs beside the ones made here.
TEST (TimerThread, SleepsWhileNoTimerRuns)
{
    {
        CountingTimer starter;
        starter.startTimer (10);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
    }
    ASSERT_GE (timerThreadSleeps(), 0) << "the timer thread was not found";

    const auto before = timerThreadSleeps();
    std::this_thread::sleep_for (std::chrono::milliseconds (600));
    // The framework's own thread looks round every 100 ms: six times here.
    EXPECT_LE (timerThreadSleeps() - before, 1);
}

TEST (TimerThread, ATimerStartedWhileTheThreadSleepsCountsFromItsStart)
{
    // The thread sleeps towards the slow timer's first call, two seconds away.
    CountingTimer slow, quick;
    slow.startTimer (2000);
    std::this_thread::sleep_for (std::chrono::milliseconds (400));

    const auto start = Clock::now();
    quick.startTimer (200);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);
    quick.stopTimer();
    slow.stopTimer();

    ASSERT_GE (quick.calls, 1);
    const auto firstAfterMs = std::chrono::duration_cast<std::chrono::milliseconds> (quick.firstCall - start).count();
    EXPECT_GE (firstAfterMs, 195);
    EXPECT_EQ (slow.calls, 0);
}

TEST (TimerThread, KeepsItsPeriodWhileOtherTimersComeAndGo)
{
    CountingTimer steady;
    steady.startTimer (50);
    for (int i = 0; i < 5; ++i)
    {
        CountingTimer brief;
        brief.startTimer (30);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
    steady.stopTimer();
    // One second at 20 calls a second; a loaded machine delays calls rather than adds them.
    EXPECT_GE (steady.calls, 12);
    EXPECT_LE (steady.calls, 21);
}

TEST (TimerThread, ARoundOfDueTimersCostsTheThreadTwoSleeps)
{
    // Eight instances' service ticks fall due together: the thread sleeps until they are due and
    // while their round runs on the message thread, and no more (before, it woke from the second
    // sleep into a lock the message thread still held, and slept again).
    struct BusyTimer : juce::Timer
    {
        void timerCallback() override
        {
            ++calls;
            const auto until = Clock::now() + std::chrono::microseconds (100);
            while (Clock::now() < until)
            {
            }
        }
        int calls = 0;
    };
    std::array<BusyTimer, 8> timers;
    for (auto& timer : timers)
        timer.startTimer (25);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    const auto before = timerThreadSleeps();
    const auto callsBefore = timers.front().calls;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1500);
    const auto rounds = timers.front().calls - callsBefore;
    const auto sleeps = timerThreadSleeps() - before;
    for (auto& timer : timers)
        timer.stopTimer();

    ASSERT_GE (rounds, 20);
    EXPECT_LE (sleeps, 2 * rounds + rounds / 10) << rounds << " rounds";
}
