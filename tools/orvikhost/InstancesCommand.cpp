/*
 * Stress-tests opening and closing many instances of one plug-in. Each round loads the requested
 * number of instances, applies the --set settings and prepares them. It then feeds random noise
 * through every instance for a number of blocks, running the message loop between stretches, and
 * destroys the instances in an order other than the one they were opened in. A load or settings
 * failure returns 1, a non-finite output sample returns 3, and success prints the total and
 * returns 0.
 */
#include "HostCommands.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <iostream>
#include <thread>

namespace orvikhost
{
//==============================================================================
int openInstances (const juce::String& path, const Options& options)
{
    // Count, rounds, block and blocks are clamped to at least 1, so zero, negative or non-numeric
    // values still give one of each; the rate is not clamped.
    const int count = juce::jmax (1, options.get ("--count", "8").getIntValue());
    const int rounds = juce::jmax (1, options.get ("--rounds", "3").getIntValue());
    const double rate = options.get ("--rate", "48000").getDoubleValue();
    const int block = juce::jmax (1, options.get ("--block", "256").getIntValue());
    const int blocksPerRound = juce::jmax (1, options.get ("--blocks", "24").getIntValue());

    for (int round = 0; round < rounds; ++round)
    {
        std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
        for (int i = 0; i < count; ++i)
        {
            juce::String error;
            auto instance = loadPlugin (path, rate, block, error);
            if (instance == nullptr)
            {
                std::cerr << "instance " << i << ": " << error << "\n";
                return 1;
            }
            // Every instance gets the same settings. The first failure returns at once, and the
            // instances opened so far are destroyed as the vector goes out of scope.
            if (! applyParameterSettings (*instance, options.getAll ("--set"), error))
            {
                std::cerr << error << "\n";
                return 1;
            }
            instance->setRateAndBufferSizeDetails (rate, block);
            instance->prepareToPlay (rate, block);
            instances.push_back (std::move (instance));
        }

        // Between stretches of blocks the message loop runs, as in a DAW, so that the instances'
        // timers (effect-type builds among them) do their work while the instances live.
        juce::AudioBuffer<float> buffer (3, block);
        juce::MidiBuffer midi;
        // Seeded by the round number, so every run of the command feeds the same noise. All
        // instances in a round draw from this one generator, so each instance gets different
        // samples.
        juce::Random random (round);
        for (int b = 0; b < blocksPerRound; ++b)
        {
            // With the default 24 blocks, the loop runs for up to 30 ms before blocks 8 and 16,
            // never before the first block.
            if (b > 0 && b % 8 == 0)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (30);

            for (auto& instance : instances)
            {
                // Refilled before each instance because processBlock writes its output into the
                // same buffer; the values lie in -0.5..0.5.
                for (int ch = 0; ch < 3; ++ch)
                    for (int i = 0; i < block; ++i)
                        buffer.setSample (ch, i, random.nextFloat() - 0.5f);
                instance->processBlock (buffer, midi);
                // Only channels 0 and 1 are checked for non-finite samples.
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < block; ++i)
                        if (! std::isfinite (buffer.getSample (ch, i)))
                        {
                            std::cerr << "non-finite output\n";
                            return 3;
                        }
            }
        }

        // Close in an order other than opening, as hosts do when tracks are deleted.
        for (size_t i = 0; i < instances.size(); i += 2)
            instances[i].reset();
        // With a count of 8, instances 0, 2, 4 and 6 are destroyed first; clear() then destroys 1,
        // 3, 5 and 7, the others already being empty pointers.
        instances.clear();
    }
    std::cout << "opened and closed " << count * rounds << " instances\n";
    return 0;
}
} // namespace orvikhost
