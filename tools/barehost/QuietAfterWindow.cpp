// The plug-in's message thread after its window closed, as a host leaves it: window opened, idled,
// closed, the content-scale call hosts send around a window, then nothing. The framework starts a
// new message thread after each of those calls, one that looks for messages every millisecond;
// the plug-in's own loop sleeps until something arrives. Then the close of the instance, the last
// one in the process, timed through the entry alone.
#include "BareHost.h"
#include "HostWindow.h"

#include <fstream>
#include <iostream>
#include <thread>

namespace barehost
{
namespace
{
// Wake-ups of the plug-in's message thread: every thread of this process that was not there before
// the plug-in came, but its timer thread. The message thread goes by its own name only from when the
// quiet loop runs on it, so it is not looked for by name.
long long messageThreadSwitches (const ThreadIds& before)
{
    long long total = 0;
    for (const auto& id : threadIds())
        if (before.count (id) == 0 && threadName (id) != "KW timers")
            total += voluntarySwitches (id);
    return total;
}
} // namespace

int quietAfterWindow (const Library& library, const Options& options)
{
    const double seconds = options.number ("--seconds", 0.3);

    // The host's own threads, and a sanitizer's.
    const auto hostThreads = threadIds();
    HostWindow window (1150, 670);
    auto* effect = createWithEditorShownFor (library, window, std::chrono::milliseconds (300));
    if (effect == nullptr)
        return 1;
    // A host asks for the names and sends the scale a few milliseconds later, by when the
    // plug-in's own ticks have gone slow.
    std::this_thread::sleep_for (std::chrono::milliseconds (30));
    const auto scaleIndex = (int) ('P' << 24 | 'r' << 16 | 'e' << 8 | 'S');
    const auto scaleValue = (VstIntPtr) ('A' << 24 | 'e' << 16 | 'C' << 8 | 's');
    dispatch (effect, effVendorSpecific, scaleIndex, scaleValue, nullptr, 1.0f);

    // The framework's new thread has started by the time the call returns, and no thread of the
    // plug-in's starts or ends from here on: what it does is what is counted.
    const auto before = messageThreadSwitches (hostThreads);
    std::this_thread::sleep_for (std::chrono::microseconds ((long long) (seconds * 1.0e6)));
    const auto wakeUps = messageThreadSwitches (hostThreads) - before;

    const auto start = Clock::now();
    close (effect);
    const auto closeMs = millisecondsSince (start);

    std::cout << "wake-ups per second of the plug-in's message thread " << (double) wakeUps / seconds << "\n"
              << "last close " << closeMs << " ms\n";
    return 0;
}
} // namespace barehost
