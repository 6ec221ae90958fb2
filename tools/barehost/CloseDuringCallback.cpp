// A host callback that blocks for seconds (the host's automation recorder waits on a lock of its
// own) while a worker restores state, and effClose from another thread meanwhile. The host forgets
// the instance's record as soon as effClose returns, as hosts that free their per-instance data
// do: any call for the instance after that would read freed memory in such a host, and here
// counts as a failure.
#include "BareHost.h"

#include <iostream>
#include <thread>

namespace barehost
{
namespace
{
// The host's record of the one instance of a round.
struct Record
{
    std::atomic<AEffect*> effect { nullptr };
    std::atomic<bool> forgotten { false };
    std::atomic<bool> blockNextAutomate { false };
    std::atomic<bool> blocking { false };
    std::atomic<bool> blockedOnce { false };
    std::atomic<int> callsAfterClose { 0 };
    std::atomic<int> lastOpcodeAfterClose { -1 };
    int blockMs = 3000;
};

Record record;

VstIntPtr VSTCALLBACK forgettingHost (AEffect* effect, int opcode, int, VstIntPtr, void*, float)
{
    if (opcode == audioMasterVersion)
        return 2400;
    if (effect != nullptr && effect == record.effect.load() && record.forgotten.load())
    {
        record.callsAfterClose.fetch_add (1);
        record.lastOpcodeAfterClose.store (opcode);
        return 0;
    }
    switch (opcode)
    {
        case audioMasterAutomate:
            if (record.blockNextAutomate.exchange (false))
            {
                record.blocking.store (true);
                std::this_thread::sleep_for (std::chrono::milliseconds (record.blockMs));
                record.blocking.store (false);
                record.blockedOnce.store (true);
            }
            return 0;
        case audioMasterIOChanged: return 1;
        case audioMasterGetSampleRate: return 48000;
        case audioMasterGetBlockSize: return 512;
        default: return 0;
    }
}

AEffect* createWithForgettingHost (const Library& library)
{
    auto* effect = library.entryPoint() (forgettingHost);
    if (effect == nullptr || effect->magic != kEffectMagic)
        return nullptr;
    dispatch (effect, effOpen);
    dispatch (effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    dispatch (effect, effSetBlockSize, 0, 512);
    dispatch (effect, effMainsChanged, 0, 1);
    return effect;
}

} // namespace

int closeDuringCallback (const Library& library, const Options& options)
{
    const int rounds = (int) options.number ("--rounds", 2);
    record.blockMs = (int) options.number ("--block-ms", 3000);
    int failures = 0;

    for (int round = 0; round < rounds; ++round)
    {
        record.effect.store (nullptr);
        record.forgotten.store (false);
        record.blockedOnce.store (false);
        record.callsAfterClose.store (0);

        auto* effect = createWithForgettingHost (library);
        if (effect == nullptr)
        {
            std::cerr << "round " << round << ": no instance\n";
            return 1;
        }
        record.effect.store (effect);
        auto changed = stateWithManyChanges (effect);
        // Let what the restore of the old state announced reach the host before the one that blocks.
        for (int i = 0; i < 30; ++i)
        {
            dispatch (effect, effGetProgram);
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }

        // The worker keeps the entry point it was given: a host does not read a closed instance.
        const auto dispatcher = effect->dispatcher;
        std::thread worker ([&, dispatcher] {
            becomeHostThread();
            record.blockNextAutomate.store (true);
            dispatcher (effect, effSetChunk, 0, (VstIntPtr) changed.size(), changed.data(), 0.0f);
            const auto giveUpAt = Clock::now() + std::chrono::seconds (2);
            while (! record.blockedOnce.load() && ! record.blocking.load() && Clock::now() < giveUpAt)
            {
                dispatcher (effect, effGetProgram, 0, 0, nullptr, 0.0f);
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });

        const auto waitUntil = Clock::now() + std::chrono::seconds (5);
        while (! record.blocking.load() && ! record.blockedOnce.load() && Clock::now() < waitUntil)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        const bool blocked = record.blocking.load();

        const auto start = Clock::now();
        dispatch (effect, effClose);
        record.forgotten.store (true);
        const double closeMs = millisecondsSince (start);
        worker.join();
        // Whatever the plug-in still had to say would come now.
        std::this_thread::sleep_for (std::chrono::milliseconds (300));

        const int after = record.callsAfterClose.load();
        failures += after;
        std::cout << "round " << round << ": " << (blocked ? "close during a blocked callback" : "no callback blocked")
                  << ", close returned after " << closeMs << " ms, calls for the closed instance " << after;
        if (after > 0)
            std::cout << " (last opcode " << record.lastOpcodeAfterClose.load() << ")";
        std::cout << "\n";
        if (! blocked)
            return 1;
    }
    std::cout << "calls for closed instances: " << failures << "\n";
    return failures == 0 ? 0 : 3;
}
} // namespace barehost
