#pragma once

#include "HostCommands.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace orvikhost
{
// The host keeps a plug-in's state as a bank file around the plug-in's own chunk; true when
// that chunk reads back as the plug-in's state element.
bool holdsPluginState (const juce::MemoryBlock& bank);

// Reads the chunks of the state files (the --state-during ones) in order; false (with a message)
// when one cannot be read.
bool readStateFiles (juce::AudioPluginInstance& plugin, const juce::StringArray& files,
                     juce::Array<juce::MemoryBlock>& chunks);

// Stress: host threads of their own restore the given chunks and save the state in turn, as
// fast as the plug-in answers, until stopped; every saved chunk must read back as a state.
// Like a DAW, the host makes one chunk call at a time (chunkCallLock, which the host's main
// thread takes for its own chunk calls too): the chunk a plug-in returns stays valid only
// until its next chunk call.
class StateTraffic
{
public:
    StateTraffic (juce::AudioPluginInstance& plugin, const juce::Array<juce::MemoryBlock>& states, int numThreads,
                  juce::int64 seed)
    {
        if (states.isEmpty())
            return;
        for (int t = 0; t < numThreads; ++t)
            threads.emplace_back ([this, &plugin, &states, seed, t] {
                juce::Random random (seed * 101 + t);
                for (int next = t; ! stopping.load(); ++next)
                {
                    const auto& data = states.getReference (next % states.size());
                    juce::MemoryBlock saved;
                    {
                        const std::lock_guard<std::mutex> lock (chunkCallLock);
                        const auto start = std::chrono::steady_clock::now();
                        restoreChunk (plugin, data);
                        ++restores;
                        plugin.getStateInformation (saved);
                        noteCallSince (start);
                    }
                    if (! holdsPluginState (saved))
                        ++unreadableSaves;
                    ++saves;
                    std::this_thread::sleep_for (std::chrono::microseconds (random.nextInt (1000)));
                }
            });
    }

    ~StateTraffic() { stop(); }

    void stop()
    {
        stopping.store (true);
        for (auto& thread : threads)
            if (thread.joinable())
                thread.join();
    }

    int numThreads() const { return (int) threads.size(); }

    // The longest restore-and-save pair of these threads so far: while one holds the host's
    // lock, every other caller waits for it, the GUI thread included.
    int longestCallMs() const { return longestMs.load(); }

    std::mutex chunkCallLock;
    std::atomic<int> restores { 0 }, saves { 0 }, unreadableSaves { 0 };

private:
    void noteCallSince (std::chrono::steady_clock::time_point start)
    {
        const auto ms = (int) std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count();
        for (auto seen = longestMs.load(); ms > seen && ! longestMs.compare_exchange_weak (seen, ms);)
        {
        }
    }

    std::atomic<bool> stopping { false };
    std::atomic<int> longestMs { 0 };
    std::vector<std::thread> threads;
};
} // namespace orvikhost
