// What the plug-in tells the host around a restore and a latency change, and from which thread:
// a host that records automation writes every audioMasterAutomate it gets as a move, and a host
// that made no thread for the plug-in's own must not be called from one.
#include "BareHost.h"

#include <iostream>
#include <thread>

namespace barehost
{
namespace
{
// The host's GUI thread between two events: a cheap call now and then, for a while.
void hostCallsFor (AEffect* effect, int milliseconds)
{
    const auto end = Clock::now() + std::chrono::milliseconds (milliseconds);
    while (Clock::now() < end)
    {
        dispatch (effect, effGetProgram);
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
}

int automatesOfRestore (AEffect* effect, const std::vector<char>& chunk)
{
    const int before = hostLog().automate.load();
    setChunk (effect, chunk);
    hostCallsFor (effect, 300);
    return hostLog().automate.load() - before;
}
} // namespace

int restoreAnnouncements (const Library& library, const Options&)
{
    auto* effect = library.create();
    if (effect == nullptr)
        return 1;
    hostCallsFor (effect, 200);

    const auto text = textFromChunk (getChunk (effect));
    std::cout << "automate calls, same state restored: " << automatesOfRestore (effect, chunkFromText (text)) << "\n";
    std::cout << "automate calls, one value changed: "
              << automatesOfRestore (effect, chunkFromText (withValue (text, "low_bandctrl_in", "0.25"))) << "\n";

    // The limiter's look-ahead is latency; the plug-in finds the change while it plays.
    const int limit = findParameter (effect, "Master Limit");
    const int foreignBefore = hostLog().foreignThreadCallbacks.load();
    std::thread audio ([effect, limit] {
        becomeHostThread();
        effect->setParameter (effect, limit, 1.0f);
        std::vector<float> in (512, 0.0f), out (512 * 2, 0.0f);
        float* inputs[] = { in.data(), in.data(), in.data() };
        float* outputs[] = { out.data(), out.data() + 512 };
        for (int block = 0; block < 100; ++block)
        {
            effect->processReplacing (effect, inputs, outputs, 512);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    });
    hostCallsFor (effect, 800);
    audio.join();
    hostCallsFor (effect, 200);
    std::cout << "latency announcements: " << hostLog().ioChanged.load() << "\n"
              << "callbacks from threads the host did not make: "
              << hostLog().foreignThreadCallbacks.load() - foreignBefore;
    if (hostLog().lastForeignOpcode.load() >= 0)
        std::cout << " (last opcode " << hostLog().lastForeignOpcode.load() << ")";
    std::cout << "\n";
    close (effect);
    return 0;
}
} // namespace barehost
