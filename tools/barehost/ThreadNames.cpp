// The names of the threads the plug-in starts, as the kernel keeps them (15 characters) and as a
// user sees them in `top -H` or a debugger: a window opened and idled, a second instance without
// one, the window closed, then the second instance's close. Every thread of the process that the
// host did not start is listed with the last name it was seen under. The threads the plug-in
// starts itself are named by the thread that starts them, the moment they exist: those that the
// second instance's creation and its close start are listed again as they are right after the call,
// before they need have run at all.
#include "BareHost.h"
#include "HostWindow.h"

#include <iostream>
#include <map>
#include <thread>

namespace barehost
{
namespace
{
using SeenNames = std::map<std::string, std::string>;

void noteThreads (const ThreadIds& hostThreads, SeenNames& seen)
{
    for (const auto& id : threadIds())
        if (hostThreads.count (id) == 0)
            if (auto name = threadName (id); ! name.empty())
                seen[id] = name;
}

// The threads that are new since the last look, as they show at once after the call that started them.
void noteNewThreads (const ThreadIds& hostThreads, SeenNames& seen, const char* call)
{
    for (const auto& id : threadIds())
        if (hostThreads.count (id) == 0 && seen.count (id) == 0)
        {
            seen[id] = threadName (id);
            std::cout << "new thread \"" << seen[id] << "\" at once after " << call << "\n";
        }
}
} // namespace

int threadNames (const Library& library, const Options& options)
{
    const auto settle = std::chrono::milliseconds ((long long) options.number ("--settle-ms", 1500));

    // The host's own threads, and a sanitizer's: ThreadSanitizer starts its background thread at
    // the process's first thread creation, so one is made and joined before the threads are read.
    std::thread ([] {}).join();
    const auto hostThreads = threadIds();
    SeenNames seen;

    HostWindow window (1150, 670);
    auto* withWindow = createWithEditor (library, window);
    if (withWindow == nullptr)
    {
        std::cerr << "no instance\n";
        return 1;
    }
    // The meters and the timers run while the window is idled.
    window.idle (withWindow, std::chrono::milliseconds (500));
    noteThreads (hostThreads, seen);

    // Switched on as it is created: its node builder.
    auto* withoutWindow = library.create();
    if (withoutWindow == nullptr)
    {
        std::cerr << "no instance\n";
        return 1;
    }
    noteNewThreads (hostThreads, seen, "a creation");
    window.idle (withWindow, std::chrono::milliseconds (100));
    noteThreads (hostThreads, seen);

    // With the window closed the plug-in's own message thread runs the messages again.
    dispatch (withWindow, effEditClose);
    std::this_thread::sleep_for (settle);
    noteThreads (hostThreads, seen);

    // A close beside a living instance takes the message manager's lock under the watchdog.
    close (withoutWindow);
    noteNewThreads (hostThreads, seen, "a close");
    close (withWindow);

    for (const auto& [id, name] : seen)
        std::cout << "thread \"" << name << "\"\n";
    std::cout << "threads the host did not start: " << seen.size() << "\n";
    return 0;
}
} // namespace barehost
