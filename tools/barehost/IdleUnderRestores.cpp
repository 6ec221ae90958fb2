// A host worker thread restores state over and over while the editor is open and the host's GUI
// thread makes its idle calls: the GUI thread must get back from every idle call promptly.
#include "BareHost.h"
#include "HostWindow.h"

#include <iostream>
#include <thread>

namespace barehost
{
int idleUnderRestores (const Library& library, const Options& options)
{
    const double periodMs = options.number ("--period-ms", 1.0);
    const double seconds = options.number ("--seconds", 3.0);

    HostWindow window (1150, 670);
    auto* effect = createWithEditor (library, window);
    if (effect == nullptr)
        return 1;

    // Two states that differ, so that each restore has work to do.
    const auto text = textFromChunk (getChunk (effect));
    const std::vector<std::vector<char>> states { chunkFromText (text),
                                                  chunkFromText (std::string (text).replace (text.find ("presetName=\""),
                                                                                             12, "presetName=\"x")) };
    // The window's first paints are not what the restores are measured against: idle a while before
    // they start, and tell the longest of those idle calls (the first paint) apart.
    double firstPaintMs = 0.0;
    const auto paintsEnd = Clock::now() + std::chrono::milliseconds (500);
    while (Clock::now() < paintsEnd)
    {
        const auto start = Clock::now();
        dispatch (effect, effEditIdle);
        firstPaintMs = std::max (firstPaintMs, millisecondsSince (start));
        window.pumpEvents();
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    std::atomic<bool> stop { false };
    std::atomic<int> restores { 0 };
    std::thread worker ([&] {
        becomeHostThread();
        auto next = Clock::now();
        while (! stop.load())
        {
            setChunk (effect, states[(size_t) restores.load() % 2]);
            ++restores;
            next += std::chrono::microseconds ((long long) (periodMs * 1000.0));
            std::this_thread::sleep_until (next);
        }
    });

    // A host's GUI thread: an idle call about every 10 ms, its own events in between. The longest
    // call is also given less its waits for a core, which other work on the machine stretches.
    double longestMs = 0.0, longestUnqueuedMs = 0.0;
    int idleCalls = 0;
    const auto end = Clock::now() + std::chrono::microseconds ((long long) (seconds * 1.0e6));
    while (Clock::now() < end)
    {
        const auto queuedStart = threadRunAndQueue().queuedMs;
        const auto start = Clock::now();
        dispatch (effect, effEditIdle);
        const auto ms = millisecondsSince (start);
        longestMs = std::max (longestMs, ms);
        longestUnqueuedMs = std::max (longestUnqueuedMs, ms - (threadRunAndQueue().queuedMs - queuedStart));
        ++idleCalls;
        window.pumpEvents();
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    stop.store (true);
    worker.join();

    dispatch (effect, effEditClose);
    close (effect);
    std::cout << "idle calls " << idleCalls << ", longest " << longestMs << " ms (less its waits for a core "
              << longestUnqueuedMs << " ms), restores " << restores.load() << "\n";
    std::cout << "first paint: longest idle call before the restores " << firstPaintMs << " ms\n";
    return 0;
}
} // namespace barehost
