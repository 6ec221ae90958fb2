// Two instances with their windows open. The host's GUI thread idles B's window while a worker
// restores B's state every millisecond, and another worker closes A, whose window the host left
// open: in the plug-in both closing A's window and idling B's make the calling thread the
// process's message thread, and A's editor must not be painted or freed by one while the other
// runs the plug-in's messages.
#include "BareHost.h"
#include "HostWindow.h"

#include <iostream>
#include <memory>
#include <random>
#include <thread>

namespace barehost
{
namespace
{
// Two states that differ, so that each restore has work to do and repaints B's window.
std::vector<std::vector<char>> twoStates (AEffect* effect)
{
    const auto text = textFromChunk (getChunk (effect));
    auto changed = text;
    const auto name = changed.find ("presetName=\"");
    if (name != std::string::npos)
        changed.insert (name + 12, "x");
    return { chunkFromText (text), chunkFromText (changed) };
}

// The host's GUI thread: an idle call to each window, its own events in between.
double idleWindows (const std::vector<std::pair<AEffect*, HostWindow*>>& windows, std::chrono::milliseconds duration)
{
    double longestMs = 0.0;
    const auto end = Clock::now() + duration;
    while (Clock::now() < end)
    {
        for (const auto& [effect, window] : windows)
        {
            const auto start = Clock::now();
            dispatch (effect, effEditIdle);
            longestMs = std::max (longestMs, millisecondsSince (start));
            window->pumpEvents();
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return longestMs;
}
} // namespace

int closeBesideWindow (const Library& library, const Options& options)
{
    const int rounds = (int) options.number ("--rounds", 10);
    std::mt19937 random (11);

    HostWindow windowB (1150, 670);
    auto* b = createWithEditor (library, windowB);
    if (b == nullptr)
        return 1;
    const auto states = twoStates (b);
    idleWindows ({ { b, &windowB } }, std::chrono::milliseconds (300));

    std::atomic<bool> stop { false };
    std::atomic<int> restores { 0 };
    std::thread restorer ([&] {
        becomeHostThread();
        while (! stop.load())
        {
            setChunk (b, states[(size_t) restores.fetch_add (1) % 2]);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    double longestCloseMs = 0.0, longestIdleMs = 0.0;
    for (int round = 0; round < rounds; ++round)
    {
        auto windowA = std::make_unique<HostWindow> (1150, 670);
        auto* a = createWithEditor (library, *windowA);
        if (a == nullptr)
        {
            std::cerr << "round " << round << ": no instance\n";
            stop.store (true);
            restorer.join();
            return 1;
        }
        // A's window painted and its timers running, so that its repaints wait in the queue.
        idleWindows ({ { a, windowA.get() }, { b, &windowB } }, std::chrono::milliseconds (150));

        std::atomic<bool> closed { false };
        double closeMs = 0.0;
        const auto delayUs = std::uniform_int_distribution<int> (0, 30000) (random);
        std::thread closer ([&] {
            becomeHostThread();
            std::this_thread::sleep_for (std::chrono::microseconds (delayUs));
            const auto start = Clock::now();
            dispatch (a, effClose);
            closeMs = millisecondsSince (start);
            closed.store (true);
        });
        while (! closed.load())
            longestIdleMs = std::max (longestIdleMs, idleWindows ({ { b, &windowB } }, std::chrono::milliseconds (5)));
        // As a host does: its window goes as soon as the close returns, whether or not the close
        // was finished or posted to the plug-in's message thread, which runs in B's idle calls.
        windowA.reset();
        longestIdleMs = std::max (longestIdleMs, idleWindows ({ { b, &windowB } }, std::chrono::milliseconds (50)));
        closer.join();
        longestCloseMs = std::max (longestCloseMs, closeMs);
        std::cout << "round " << round << ": close returned after " << closeMs << " ms\n";
    }

    stop.store (true);
    restorer.join();
    dispatch (b, effEditClose);
    close (b);
    std::cout << "closed " << rounds << " instances beside another's window; longest close " << longestCloseMs
              << " ms, longest idle call " << longestIdleMs << " ms, restores " << restores.load() << "\n";
    return 0;
}
} // namespace barehost
