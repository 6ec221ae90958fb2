// Creating and preparing, and deleting, instances straight through the VST2 entry, with the calls
// a DAW makes and nothing of a framework's hosting around them: the framework's host (orvikhost
// lifecycle) builds a wrapper object with translated strings for every parameter, its own cost,
// which grows with the plug-in's parameter count and is no part of what the plug-in asks of a host.
#include "BareHost.h"

#include <algorithm>
#include <iostream>
#include <thread>

namespace barehost
{
int lifecycle (const Library& library, const Options& options)
{
    const int count = std::max (2, (int) options.number ("--count", 9));
    setStreamFormat (options.number ("--rate", 48000.0), std::max (1, (int) options.number ("--block", 512)));

    // As in the framework's host: all instances live together, the first also loads what the
    // library loads on first use, and the figures are the second to the last.
    std::vector<AEffect*> instances;
    std::vector<double> createMs, deleteMs;
    for (int i = 0; i < count; ++i)
    {
        const auto start = Clock::now();
        auto* effect = library.create();
        const auto elapsed = millisecondsSince (start);
        if (effect == nullptr)
        {
            std::cerr << "instance " << i << ": no effect\n";
            return 1;
        }
        if (i > 0)
            createMs.push_back (elapsed);
        instances.push_back (effect);
        // The pause the framework's host gives its message loop between two instances.
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    for (int i = 1; i < count; ++i)
    {
        const auto start = Clock::now();
        close (instances[(size_t) i]);
        deleteMs.push_back (millisecondsSince (start));
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    close (instances[0]);

    if (options.has ("--json"))
    {
        std::cout << "{\"count\": " << count << ", \"createMs\": " << median (createMs)
                  << ", \"deleteMs\": " << median (deleteMs) << "}\n";
        return 0;
    }
    std::cout << "create + prepare: median " << median (createMs) << " ms (instances 2 to " << count << ")\n"
              << "delete: median " << median (deleteMs) << " ms\n";
    return 0;
}
} // namespace barehost
