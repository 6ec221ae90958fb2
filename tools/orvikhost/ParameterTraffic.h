#pragma once

#include "HostCommands.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace orvikhost
{
// A host thread of its own that sets random parameters to random values, one after another with
// the given pause, until stopped: automation or a controller surface, beside the audio and the
// message thread.
class ParameterTraffic
{
public:
    // Nothing runs unless running is true.
    ParameterTraffic (juce::AudioPluginInstance& plugin, bool running, juce::int64 seed, std::chrono::microseconds pause);
    ~ParameterTraffic() { stop(); }

    void stop();

private:
    std::atomic<bool> stopping { false };
    std::thread thread;
};
} // namespace orvikhost
