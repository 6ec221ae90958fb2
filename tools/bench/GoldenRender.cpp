// Golden renders of the audio side: the default state, each effect type alone and the full load
// (see BenchScenarios.h), each from a fresh instance on a fixed input, written as interleaved
// stereo 32-bit float files. Two builds' renders compared sample by sample show whether a change
// of the audio code left the sound bit-exact (scripts/golden.sh).
#include "BenchScenarios.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
using namespace orvikbench;

// Every render is as long as 400 blocks of the benchmark's size, whatever its own block size.
constexpr int numSamples = 400 * blockSize;

// Noise on both main channels and the side-chain, loud for a quarter second and quiet for the
// next, so followers, gates and compressors move as well as the delays and filters.
float inputSample (juce::Random& random, int channel, juce::int64 position)
{
    const bool loud = (position / 12000) % 2 == 0;
    const float level = channel == 2 ? 0.3f : (loud ? 0.5f : 0.02f);
    return (random.nextFloat() - 0.5f) * 2.0f * level;
}

// A type change builds its node on the message thread once the unit's fade-out is over. The
// render waits for every build at the block where it falls due, so each new node comes in at
// the same sample in every run however busy the machine; a unit whose fade still runs keeps
// its build due until a later block, which the wait's limit lets pass.
void settleBuilds (Vuvozir2AudioProcessor& processor)
{
    auto& engine = processor.getEngine();
    const auto anyBuildDue = [&engine]
    {
        for (int band = 0; band < 3; ++band)
            for (int unit = 0; unit < 5; ++unit)
                if (engine.getBand (band).getUnit (unit).isBuildDue())
                    return true;
        return engine.getMasterUnit().isBuildDue();
    };
    const auto limit = juce::Time::getMillisecondCounter() + 250;
    while (anyBuildDue() && juce::Time::getMillisecondCounter() < limit)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
}

bool render (const Settings& settings, const juce::File& file, int block)
{
    Vuvozir2AudioProcessor processor;
    apply (processor, settings);
    processor.setRateAndBufferSizeDetails (sampleRate, block);
    processor.prepareToPlay (sampleRate, block);

    juce::AudioBuffer<float> buffer (3, block);
    juce::MidiBuffer midi;
    juce::Random random (1);
    juce::MemoryBlock out;
    for (int b = 0; b < numSamples / block; ++b)
    {
        for (int i = 0; i < block; ++i)
            for (int ch = 0; ch < 3; ++ch)
                buffer.setSample (ch, i, inputSample (random, ch, (juce::int64) b * block + i));
        processor.processBlock (buffer, midi);
        settleBuilds (processor);
        for (int i = 0; i < block; ++i)
            for (int ch = 0; ch < 2; ++ch)
            {
                const float v = buffer.getSample (ch, i);
                out.append (&v, sizeof (v));
            }
    }
    return file.replaceWithData (out.getData(), out.getSize());
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    if (argc < 2)
    {
        std::cerr << "usage: orvik_golden OUTPUT_FOLDER\n";
        return 2;
    }
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    folder.createDirectory();

    struct Scenario
    {
        juce::String name;
        Settings settings;
        int block = blockSize;
    };
    std::vector<Scenario> scenarios { { "default", {} } };
    for (int type = 1; type <= numFxTypes; ++type)
        scenarios.push_back ({ "type" + juce::String (type).paddedLeft ('0', 2), singleType (type) });
    scenarios.push_back ({ "fullload", fullLoad() });

    // Small blocks take roads of their own through the engine (a block's fixed work against
    // few samples), so a few states are rendered at 32-sample blocks as well.
    for (const auto& [name, settings] : { std::pair<juce::String, Settings> { "default", {} },
                                          { "type19", singleType (19) }, { "type22", singleType (22) },
                                          { "fullload", fullLoad() } })
        scenarios.push_back ({ name + "-b32", settings, 32 });

    for (const auto& scenario : scenarios)
        if (! render (scenario.settings, folder.getChildFile (scenario.name + ".f32"), scenario.block))
        {
            std::cerr << "cannot write " << scenario.name << "\n";
            return 1;
        }
    std::cout << "wrote " << scenarios.size() << " renders to " << folder.getFullPathName() << "\n";
    return 0;
}
