#pragma once

#include <juce_dsp/juce_dsp.h>

namespace kw::kwdsp
{

// Two-channel slew smoother: the output chases the input with one coefficient while the
// input lies above it and another while it lies at or below it. Users set the coefficients.
template <typename SampleType>
class KwSlide
{
public:
    // Smooths the first numSamples samples of channels 0 and 1 of the block in place.
    void processBlock (juce::dsp::AudioBlock<SampleType>& block, int numSamples) noexcept
    {
        const auto numChannels = juce::jmin ((int) block.getNumChannels(), 2);
        numSamples = juce::jmin (numSamples, (int) block.getNumSamples());

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* data = block.getChannelPointer ((size_t) ch);
            auto s = state[ch];

            for (int i = 0; i < numSamples; ++i)
            {
                const auto x = data[i];
                // An input equal to the state counts as falling.
                const auto k = x > s ? riseCoef : fallCoef;
                s += (x - s) * k;
                data[i] = s;
            }

            state[ch] = s;
        }

        snapToZero();
    }

    void reset() noexcept
    {
        state[0] = state[1] = SampleType (0);
    }

    SampleType sampleRate = SampleType (1000);
    SampleType state[2] = { SampleType (0), SampleType (0) };
    SampleType riseCoef = SampleType (0.001);
    SampleType fallCoef = SampleType (0.001);

private:
    void snapToZero() noexcept
    {
        for (auto& s : state)
            if (s >= SampleType (-1.0e-8) && s <= SampleType (1.0e-8))
                s = SampleType (0);
    }
};

} // namespace kw::kwdsp
