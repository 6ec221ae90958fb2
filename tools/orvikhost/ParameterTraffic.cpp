/*
 * Runs the optional parameter-setting thread. The constructor starts it only when running is true,
 * and stop() raises the flag the loop checks after each pause and then joins, so the plug-in must
 * outlive stop().
 */
#include "ParameterTraffic.h"

namespace orvikhost
{
ParameterTraffic::ParameterTraffic (juce::AudioPluginInstance& plugin, bool running, juce::int64 seed,
                                    std::chrono::microseconds pause)
{
    if (! running)
        return;
    thread = std::thread ([this, &plugin, seed, pause] {
        const auto& params = plugin.getParameters();
        juce::Random random (seed);
        while (! stopping.load())
        {
            params[random.nextInt (params.size())]->setValue (random.nextFloat());
            std::this_thread::sleep_for (pause);
        }
    });
}

void ParameterTraffic::stop()
{
    stopping.store (true);
    if (thread.joinable())
        thread.join();
}
} // namespace orvikhost
