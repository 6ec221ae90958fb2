// effClose while the host holds its own lock, as a DAW may through its calls into a plug-in, and
// its callbacks take that lock: a callback from the plug-in's own thread made meanwhile waits for
// the host, and must not keep the close from returning.
#include "BareHost.h"

#include <iomanip>
#include <iostream>
#include <thread>

namespace barehost
{
namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;
} // namespace

int closeWhileHostBusy (const Library& library, const Options& options)
{
    const double waitSeconds = options.number ("--wait-seconds", 10.0);
    setStreamFormat (rate, block);

    auto* effect = library.create (false);
    if (effect == nullptr)
    {
        std::cerr << "no instance\n";
        return 1;
    }

    double closeMs = 0.0;
    bool callbackWaited = false;
    {
        const std::lock_guard<std::mutex> hold (hostLock());
        setCallbacksWaitForHostLock (true);
        // The limiter's look-ahead is latency, which switching on reports. Found on the plug-in's
        // message thread, a callback from there would now wait for the host; the plug-in must
        // keep it for the host's next call.
        if (const int limit = findParameter (effect, "Master Limit"); limit >= 0)
            effect->setParameter (effect, limit, 1.0f);
        dispatch (effect, effMainsChanged, 0, 1);
        const auto start = Clock::now();
        while (hostLog().waitingForHostLock.load() == 0 && millisecondsSince (start) < waitSeconds * 1000.0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        callbackWaited = hostLog().waitingForHostLock.load() > 0;

        dispatch (effect, effMainsChanged, 0, 0);
        const auto closeStart = Clock::now();
        dispatch (effect, effClose);
        closeMs = millisecondsSince (closeStart);
    }
    setCallbacksWaitForHostLock (false);
    std::cout << "message thread waited on the host: " << (callbackWaited ? "yes" : "no") << "\n"
              << "close returned after " << std::fixed << std::setprecision (1) << closeMs << " ms\n";

    // The plug-in still works afterwards: another instance opens, runs and closes.
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    auto* next = library.create (false);
    if (next == nullptr)
    {
        std::cerr << "no second instance\n";
        return 1;
    }
    dispatch (next, effMainsChanged, 0, 1);
    float in[3][block] = {}, out[2][block] = {};
    float* ins[3] = { in[0], in[1], in[2] };
    float* outs[2] = { out[0], out[1] };
    next->processReplacing (next, ins, outs, block);
    dispatch (next, effMainsChanged, 0, 0);
    dispatch (next, effClose);
    std::cout << "second instance opened and closed\n";
    return 0;
}
} // namespace barehost
