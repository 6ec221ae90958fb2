// The plug-in's message thread after its window closed, as a host leaves it: window opened, idled,
// closed, the content-scale call hosts send around a window, then nothing. The framework starts a
// new message thread after each of those calls, one that looks for messages every millisecond;
// the plug-in's own loop sleeps until something arrives. Then the close of the instance, the last
// one in the process, timed through the entry alone.
#include "BareHost.h"
#include "HostWindow.h"

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <thread>

namespace barehost
{
namespace
{
// Context switches (each a wake-up) of every thread of this process but the host's own: the
// plug-in's message thread (the framework's name for it is too long for the kernel to keep, so it
// goes by the process's name), its timer thread and any other it keeps.
long long pluginThreadSwitches()
{
    const auto hostThread = std::to_string (getpid());
    long long total = 0;
    auto* tasks = opendir ("/proc/self/task");
    if (tasks == nullptr)
        return total;
    while (auto* entry = readdir (tasks))
    {
        const std::string id = entry->d_name;
        if (id.empty() || id[0] == '.' || id == hostThread)
            continue;
        std::ifstream status ("/proc/self/task/" + id + "/status");
        for (std::string line; std::getline (status, line);)
            if (line.rfind ("voluntary_ctxt_switches:", 0) == 0 || line.rfind ("nonvoluntary_ctxt_switches:", 0) == 0)
                total += std::stoll (line.substr (line.find (':') + 1));
    }
    closedir (tasks);
    return total;
}
} // namespace

int quietAfterWindow (const Library& library, const Options& options)
{
    const double seconds = options.number ("--seconds", 0.3);

    HostWindow window (1150, 670);
    auto* effect = createWithEditor (library, window);
    if (effect == nullptr)
        return 1;
    window.idle (effect, std::chrono::milliseconds (300));
    dispatch (effect, effEditClose);
    // A host asks for the names and sends the scale a few milliseconds later, by when the
    // plug-in's own ticks have gone slow.
    std::this_thread::sleep_for (std::chrono::milliseconds (30));
    const auto scaleIndex = (int) ('P' << 24 | 'r' << 16 | 'e' << 8 | 'S');
    const auto scaleValue = (VstIntPtr) ('A' << 24 | 'e' << 16 | 'C' << 8 | 's');
    dispatch (effect, effVendorSpecific, scaleIndex, scaleValue, nullptr, 1.0f);

    // The framework's new thread has started by the time the call returns, and no thread of the
    // plug-in's starts or ends from here on: what they do is what is counted.
    const auto before = pluginThreadSwitches();
    std::this_thread::sleep_for (std::chrono::microseconds ((long long) (seconds * 1.0e6)));
    const auto wakeUps = pluginThreadSwitches() - before;

    const auto start = Clock::now();
    close (effect);
    const auto closeMs = millisecondsSince (start);

    std::cout << "wake-ups per second of the plug-in's threads " << (double) wakeUps / seconds << "\n"
              << "last close " << closeMs << " ms\n";
    return 0;
}
} // namespace barehost
