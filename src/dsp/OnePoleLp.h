#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace kw::kwdsp
{

// Two-channel one-pole low-pass in trapezoidal (topology-preserving) form. The high-pass is
// the input minus the low-pass output of the same state, so the two always sum to the input.
template <typename SampleType>
class OnePoleLp
{
public:
    void prepare (SampleType newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        invSampleRate = SampleType (1) / newSampleRate;
        updateCoef();
    }

    void setCutoff (SampleType newCutoff) noexcept
    {
        cutoff = newCutoff;
        updateCoef();
    }

    // One low-pass step on a state the caller holds (in a local for a whole block, where the
    // member could alias the audio and be stored and reloaded on every sample).
    static SampleType lowPassStep (SampleType& s, SampleType k, SampleType x) noexcept
    {
        const auto v = (x - s) * k;
        const auto lp = s + v;
        s = lp + v;
        return lp;
    }

    // One sample of channel 0 or 1; returns the low-pass output. Call snapToZero after the block.
    SampleType processSampleLowPass (int channel, SampleType x) noexcept
    {
        return lowPassStep (state[channel], coef, x);
    }

    SampleType processSampleHighPass (int channel, SampleType x) noexcept
    {
        return x - processSampleLowPass (channel, x);
    }

    void processLowPass (juce::dsp::AudioBlock<SampleType>& block, int numSamples) noexcept
    {
        processInternal (block, numSamples, false);
    }

    void processHighPass (juce::dsp::AudioBlock<SampleType>& block, int numSamples) noexcept
    {
        processInternal (block, numSamples, true);
    }

    void reset() noexcept
    {
        state[0] = state[1] = SampleType (0);
    }

    // Tiny states would decay into subnormals; they carry nothing audible.
    void snapToZero() noexcept
    {
        for (auto& s : state)
            if (s >= SampleType (-1.0e-8) && s <= SampleType (1.0e-8))
                s = SampleType (0);
    }

    SampleType sampleRate = SampleType (1000);
    SampleType invSampleRate = SampleType (0);
    SampleType state[2] = { SampleType (0), SampleType (0) };
    SampleType coef = SampleType (0);
    SampleType cutoff = SampleType (10);

private:
    void updateCoef() noexcept
    {
        // Bilinear prewarp, tan (pi * cutoff / sampleRate), written the long way so the single
        // precision result matches the filters it replaces.
        const auto twoPi = SampleType (6.2831855);
        const auto g = std::tan (twoPi * cutoff * invSampleRate * SampleType (0.5))
                       * (SampleType (2) * sampleRate) * invSampleRate * SampleType (0.5);
        coef = g / (SampleType (1) + g);
    }

    void processInternal (juce::dsp::AudioBlock<SampleType>& block, int numSamples, bool highPass) noexcept
    {
        const auto numChannels = juce::jmin ((int) block.getNumChannels(), 2);
        numSamples = juce::jmin (numSamples, (int) block.getNumSamples());

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* data = block.getChannelPointer ((size_t) ch);
            // The state in a local: kept in the member, it might alias the block and would be
            // stored and reloaded on every sample.
            auto s = state[ch];
            const auto k = coef;

            for (int i = 0; i < numSamples; ++i)
            {
                const auto x = data[i];
                const auto lp = lowPassStep (s, k, x);
                data[i] = highPass ? x - lp : lp;
            }

            state[ch] = s;
        }

        snapToZero();
    }
};

// A filter's coefficient and both states copied into a local for the length of a block, for
// loops that run a filter a sample at a time between other work: the filter's own members
// could alias the audio and would be stored and reloaded on every sample. The same steps as
// the filter's, so the output is the same to the bit. store() hands the states back.
template <typename SampleType>
class OnePoleBlock
{
public:
    explicit OnePoleBlock (const OnePoleLp<SampleType>& filter) noexcept
        : k (filter.coef), s { filter.state[0], filter.state[1] }
    {
    }

    SampleType lowPass (int channel, SampleType x) noexcept
    {
        return OnePoleLp<SampleType>::lowPassStep (s[channel], k, x);
    }

    SampleType highPass (int channel, SampleType x) noexcept
    {
        return x - lowPass (channel, x);
    }

    void store (OnePoleLp<SampleType>& filter) const noexcept
    {
        filter.state[0] = s[0];
        filter.state[1] = s[1];
    }

private:
    const SampleType k;
    SampleType s[2];
};

} // namespace kw::kwdsp
