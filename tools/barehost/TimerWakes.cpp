// The plug-in's timer thread while a host idles its open window, an idle call about every 10 ms:
// how often the thread wakes. Idle calls that run the due timers themselves leave it asleep.
#include "BareHost.h"
#include "HostWindow.h"

#include <iostream>

namespace barehost
{
namespace
{
long long timerThreadSwitches()
{
    long long total = 0;
    for (const auto& id : threadIds())
        if (threadName (id) == "KW timers")
            total += voluntarySwitches (id);
    return total;
}
} // namespace

int timerWakes (const Library& library, const Options& options)
{
    const double seconds = options.number ("--seconds", 2.0);

    HostWindow window (1150, 670);
    auto* effect = createWithEditor (library, window);
    if (effect == nullptr)
        return 1;
    // Past the window's first work.
    window.idle (effect, std::chrono::milliseconds (500));

    const auto before = timerThreadSwitches();
    window.idle (effect, std::chrono::milliseconds ((long long) (seconds * 1000.0)));
    const auto wakeUps = timerThreadSwitches() - before;

    dispatch (effect, effEditClose);
    close (effect);
    std::cout << "wake-ups per second of the plug-in's timer thread while its window is idled " << (double) wakeUps / seconds
              << "\n";
    return 0;
}
} // namespace barehost
