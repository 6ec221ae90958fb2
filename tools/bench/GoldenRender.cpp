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

constexpr int numBlocks = 400;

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

bool render (const Settings& settings, const juce::File& file)
{
    Vuvozir2AudioProcessor processor;
    apply (processor, settings);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (3, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (1);
    juce::MemoryBlock out;
    for (int b = 0; b < numBlocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i)
            for (int ch = 0; ch < 3; ++ch)
                buffer.setSample (ch, i, inputSample (random, ch, (juce::int64) b * blockSize + i));
        processor.processBlock (buffer, midi);
        settleBuilds (processor);
        for (int i = 0; i < blockSize; ++i)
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

    std::vector<std::pair<juce::String, Settings>> scenarios { { "default", {} } };
    for (int type = 1; type <= numFxTypes; ++type)
        scenarios.push_back ({ "type" + juce::String (type).paddedLeft ('0', 2), singleType (type) });
    scenarios.push_back ({ "fullload", fullLoad() });

    for (const auto& [name, settings] : scenarios)
        if (! render (settings, folder.getChildFile (name + ".f32")))
        {
            std::cerr << "cannot write " << name << "\n";
            return 1;
        }
    std::cout << "wrote " << scenarios.size() << " renders to " << folder.getFullPathName() << "\n";
    return 0;
}
