#include "PluginMessageThread.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <thread>

// Each test runs in a process of its own, so the message thread can change hands here.
TEST (KwQuietMessageLoop, RunsMessagesQueuedBehindItsEntryWithoutAWakeUpOfTheirOwn)
{
    auto* messageManager = juce::MessageManager::getInstance();
    PluginMessageThread thread;
    thread.startThread();
    ASSERT_TRUE (thread.ready.wait (2000));

    // More messages than the queue writes wake-up bytes for, then the loop's entry and one more
    // message behind it: the round that runs the entry has taken every byte by then.
    std::atomic<bool> lastRan { false };
    std::atomic<bool> loopRan { false };
    juce::MessageManager::callAsync ([&] {
        for (int i = 0; i < 200; ++i)
            juce::MessageManager::callAsync ([] {});
        KwQuietMessageLoop::ensureRunning();
        juce::MessageManager::callAsync ([&] {
            loopRan = KwQuietMessageLoop::isRunning();
            lastRan = true;
        });
    });

    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds (3);
    while (! lastRan && std::chrono::steady_clock::now() < giveUpAt)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    EXPECT_TRUE (lastRan.load());
    EXPECT_TRUE (loopRan.load());

    thread.signalThreadShouldExit();
    EXPECT_TRUE (thread.stopThread (2000));
    EXPECT_FALSE (KwQuietMessageLoop::isRunning());
    messageManager->setCurrentThreadAsMessageThread();
}
