#pragma once

#include "engine/VuVOZIR2_MainEngine.h"
#include "fxnodes/KwFxNodeFactory.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

// One effect node built the way a unit builds it, fed block by block with the unit's
// parameter snapshot and modulation channels, for tests.
class NodeTestRig
{
public:
    NodeTestRig (int fxType, double sampleRate, int maximumBlockSize = 512, float hostTempo = 120.0f)
        : maxBlock (maximumBlockSize),
          modData ((size_t) numModChannels * (size_t) maximumBlockSize, 0.0f)
    {
        node = KwFxNodeFactory::createNode (fxType);
        node->tempo = hostTempo;
        node->mainEngine = &engine;
        node->prepare ({ sampleRate, (juce::uint32) maximumBlockSize, 2 });

        if (node->phasor != nullptr)
            node->phasor->setTempo (juce::jmax (hostTempo, 10.0f));
    }

    void setKnobs (std::array<float, 4> knobs)
    {
        for (int k = 0; k < 4; ++k)
            params.values[(size_t) k] = knobs[(size_t) k];
    }

    void setButtons (std::array<float, 4> buttons)
    {
        for (int k = 0; k < 4; ++k)
            params.values[(size_t) k + 4] = buttons[(size_t) k];
    }

    // Modulation of control k (0 to 3 for the knobs): the offset per absolute sample index, or
    // none. The channel is rewritten every block while it is live, as the unit does.
    void setModulation (int control, std::function<float (long long)> offset)
    {
        modulation[(size_t) control] = std::move (offset);
        modActive[(size_t) control] = modulation[(size_t) control] != nullptr;
    }

    void setModulation (int control, float constantOffset)
    {
        setModulation (control, [constantOffset] (long long) { return constantOffset; });
    }

    // One block of up to the maximum block size, in place.
    void processBlock (float* left, float* right, int numSamples)
    {
        std::array<float*, numModChannels> modChannels {};

        for (size_t ch = 0; ch < numModChannels; ++ch)
            modChannels[ch] = modData.data() + ch * (size_t) maxBlock;

        for (size_t k = 0; k < modulation.size(); ++k)
            if (modActive[k])
                for (int i = 0; i < numSamples; ++i)
                    modChannels[k][i] = modulation[k] (samplesDone + i);

        float* io[] = { left, right };
        juce::dsp::AudioBlock<float> block (io, right != nullptr ? 2 : 1, (size_t) numSamples);
        juce::dsp::AudioBlock<float> modBlock (modChannels.data(), numModChannels, (size_t) numSamples);
        const juce::dsp::ProcessContextReplacing<float> context (block);
        node->processBlock (context, modBlock, params, modActive, numSamples);
        samplesDone += numSamples;
    }

    // Whole signals in place, in blocks of blockSize (the maximum block size by default).
    void run (std::vector<float>& left, std::vector<float>& right, int blockSize = 0)
    {
        blockSize = blockSize > 0 ? juce::jmin (blockSize, maxBlock) : maxBlock;

        for (size_t start = 0; start < left.size(); start += (size_t) blockSize)
        {
            const auto n = (int) juce::jmin ((size_t) blockSize, left.size() - start);
            processBlock (left.data() + start, right.data() + start, n);
        }
    }

    // Silence through the node, for `seconds`, so that ramps, dips and glides settle.
    void settle (double seconds)
    {
        std::vector<float> left ((size_t) (seconds * node->spec.sampleRate), 0.0f), right (left);
        run (left, right);
    }

    long long getSamplesDone() const noexcept { return samplesDone; }

    static constexpr size_t numModChannels = 6;

    VuVOZIR2_MainEngine engine;
    std::unique_ptr<KwFxUnitProcBase> node;
    ParamData params;
    ModActiveFlags modActive {};

private:
    int maxBlock;
    std::vector<float> modData;
    std::array<std::function<float (long long)>, 4> modulation {};
    long long samplesDone = 0;
};

// A node with the given controls, run over silence until its ramps, dips and glides have
// settled, then over the given signals, which it returns processed.
struct StereoSignal
{
    std::vector<float> left, right;
};

inline StereoSignal runSettled (int fxType, double sampleRate, std::array<float, 4> knobs, std::array<float, 4> buttons,
                                StereoSignal input, float hostTempo = 120.0f, double settleSeconds = 1.5)
{
    const juce::ScopedNoDenormals noDenormals;
    NodeTestRig rig (fxType, sampleRate, 512, hostTempo);
    rig.setKnobs (knobs);
    rig.setButtons (buttons);
    rig.settle (settleSeconds);
    rig.run (input.left, input.right);
    return input;
}
