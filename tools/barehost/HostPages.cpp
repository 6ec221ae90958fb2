// The host's own memory across the plug-in's first window in the process. A fork of the host's
// process, even one followed at once by an exec, leaves every page of the host's to be copied or
// taken back at its next write: a fault for each page, its audio thread's among them. The host
// writes a block of its pages, makes an instance, opens its window, idles and closes it, closes
// the instance, then writes the block again and counts the faults of those writes.
#include "BareHost.h"
#include "HostWindow.h"

#include <sys/resource.h>
#include <unistd.h>

#include <iostream>
#include <vector>

namespace barehost
{
namespace
{
long minorFaultsOfThisThread()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}
} // namespace

int hostPages (const Library& library, const Options& options)
{
    const auto pageSize = (size_t) sysconf (_SC_PAGESIZE);
    const auto pages = (size_t) options.number ("--megabytes", 64.0) * 1024 * 1024 / pageSize;
    std::vector<char> block (pages * pageSize);
    const auto writeEveryPage = [&] (char value)
    {
        for (size_t page = 0; page < pages; ++page)
            block[page * pageSize] = value;
    };
    writeEveryPage (1);

    HostWindow window (1150, 670);
    auto* effect = createWithEditorShownFor (library, window, std::chrono::milliseconds (300));
    if (effect == nullptr)
        return 1;
    close (effect);

    const auto before = minorFaultsOfThisThread();
    writeEveryPage (2);
    const auto faults = minorFaultsOfThisThread() - before;
    std::cout << "faults at the host's writes after the window " << faults << " of " << pages << " pages\n";
    return 0;
}
} // namespace barehost
