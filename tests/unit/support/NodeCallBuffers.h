#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

// What a unit hands a node in one call, owned for a test: numChannels x numSamples of silence
// and the six modulation channels, as long.
class NodeCallBuffers
{
public:
    NodeCallBuffers (int numChannels, int numSamples)
        : audio ((size_t) numChannels, std::vector<float> ((size_t) numSamples)),
          modData (numModChannels * (size_t) numSamples)
    {
        for (auto& channel : audio)
            audioPointers.push_back (channel.data());

        for (size_t k = 0; k < numModChannels; ++k)
            modPointers[k] = modData.data() + k * (size_t) numSamples;

        block = { audioPointers.data(), audioPointers.size(), (size_t) numSamples };
        modulation = { modPointers, numModChannels, (size_t) numSamples };
    }

    static constexpr size_t numModChannels = 6;

    juce::dsp::AudioBlock<float> block, modulation;

private:
    std::vector<std::vector<float>> audio;
    std::vector<float*> audioPointers;
    std::vector<float> modData;
    float* modPointers[numModChannels] {};

    JUCE_DECLARE_NON_COPYABLE (NodeCallBuffers)
};
