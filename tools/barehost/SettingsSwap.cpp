// Instances created one after another while another process keeps replacing the settings file
// by rename, now with a good text, now with one that loops the framework's XML reader: no
// creation may hang, whichever text it meets when.
#include "BareHost.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace barehost
{
namespace
{
const char* const goodText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                             "  <VALUE name=\"window_width\" val=\"1000\"/>\n</PROPERTIES>\n";
const char* const loopingText = "<PROPERTIES><?x?>t</PROPERTIES>";
} // namespace

int settingsSwap (const Library& library, const Options& options)
{
    const int creations = (int) options.number ("--creations", 20);
    const double limitSeconds = options.number ("--limit-s", 20.0);
    const auto path = options.get ("--file", settingsPath());
    const auto folder = path.substr (0, path.rfind ('/'));
    std::system (("mkdir -p '" + folder + "'").c_str());

    // A sync tool's way: each text written beside the file, then renamed over it.
    std::atomic<bool> stop { false };
    std::atomic<long> swaps { 0 };
    std::thread swapper ([&] {
        const auto staging = folder + "/.swap-staging";
        for (long n = 0; ! stop.load(); ++n)
        {
            std::ofstream (staging, std::ios::trunc) << (n % 2 == 0 ? goodText : loopingText);
            if (std::rename (staging.c_str(), path.c_str()) == 0)
                swaps.fetch_add (1);
        }
    });

    // A creation that does not come back within the limit has hung: say which, and end.
    std::atomic<int> current { -1 };
    std::atomic<bool> done { false };
    std::thread watchdog ([&] {
        int watched = -1;
        auto since = Clock::now();
        while (! done.load())
        {
            const int now = current.load();
            if (now != watched)
            {
                watched = now;
                since = Clock::now();
            }
            else if (now >= 0 && millisecondsSince (since) > limitSeconds * 1000.0)
            {
                std::cout << "creation " << now << " hung" << std::endl;
                std::_Exit (3);
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
    });

    double longestMs = 0.0;
    for (int n = 0; n < creations; ++n)
    {
        current.store (n);
        const auto start = Clock::now();
        auto* effect = library.create();
        if (effect == nullptr)
        {
            std::cerr << "creation " << n << " gave no plug-in\n";
            std::_Exit (1);
        }
        close (effect);
        current.store (-1);
        longestMs = std::max (longestMs, millisecondsSince (start));
    }
    done.store (true);
    watchdog.join();
    stop.store (true);
    swapper.join();

    std::cout << "creations " << creations << ", hung 0, longest " << longestMs << " ms, swaps " << swaps.load() << "\n";
    return 0;
}
} // namespace barehost
