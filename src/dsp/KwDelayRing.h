#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

namespace kw::kwdsp
{

// A record of the latest input on every channel, from which the last block can be read back
// delayed: the plug-in's dry path uses it to arrive as late as its processed output does.
// Storage is sized in prepare(); push() and read() never allocate.
class KwDelayRing
{
public:
    // Room for blocks of up to maxBlock samples read back up to longestDelay samples late.
    void prepare (int numChannels, int maxBlock, int longestDelay)
    {
        mask = juce::nextPowerOfTwo (juce::jmax (2, maxBlock + longestDelay + 1)) - 1;
        storage.setSize (juce::jmax (1, numChannels), mask + 1);
        clear();
    }

    void clear() noexcept
    {
        storage.clear();
        writeIndex = 0;
    }

    // Appends the first numSamples samples of each channel the ring has.
    void push (const juce::dsp::AudioBlock<const float>& block, int numSamples) noexcept
    {
        const auto channels = juce::jmin ((int) block.getNumChannels(), storage.getNumChannels());
        numSamples = juce::jmin (numSamples, (int) block.getNumSamples(), mask + 1);
        for (int done = 0; done < numSamples;)
        {
            const int length = juce::jmin (numSamples - done, mask + 1 - writeIndex);
            for (int ch = 0; ch < channels; ++ch)
                juce::FloatVectorOperations::copy (storage.getWritePointer (ch, writeIndex),
                                                   block.getChannelPointer ((size_t) ch) + done, length);
            writeIndex = (writeIndex + length) & mask;
            done += length;
        }
    }

    // Writes the last numSamples pushed samples into dest, each moved towards the sample delay
    // steps earlier by its weight: 0 undelayed, 1 fully delayed. weights, when given, holds one
    // weight per sample; otherwise weight holds for the whole block. Weights of exactly 0 or 1
    // give back a sample bit for bit.
    void read (juce::dsp::AudioBlock<float>& dest, int numSamples, int delay, const float* weights,
               float weight) const noexcept
    {
        const auto channels = juce::jmin ((int) dest.getNumChannels(), storage.getNumChannels());
        numSamples = juce::jmin (numSamples, (int) dest.getNumSamples());
        delay = juce::jlimit (0, mask + 1 - numSamples, delay);
        const int start = writeIndex - numSamples;

        for (int ch = 0; ch < channels; ++ch)
        {
            const auto* ring = storage.getReadPointer (ch);
            auto* out = dest.getChannelPointer ((size_t) ch);
            if (weights == nullptr && (weight == 0.0f || weight == 1.0f))
            {
                const int from = start - (weight == 1.0f ? delay : 0);
                for (int i = 0; i < numSamples; ++i)
                    out[i] = ring[(from + i) & mask];
                continue;
            }
            for (int i = 0; i < numSamples; ++i)
            {
                const auto w = weights != nullptr ? weights[i] : weight;
                const auto now = ring[(start + i) & mask];
                const auto late = ring[(start + i - delay) & mask];
                out[i] = w == 1.0f ? late : (w == 0.0f ? now : now * (1.0f - w) + late * w);
            }
        }
    }

private:
    juce::AudioBuffer<float> storage;
    int mask = 1;
    int writeIndex = 0;
};

} // namespace kw::kwdsp
