#pragma once

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cmath>

namespace kw::kwdsp
{

// Phase accumulator writing a rising phase in [0, 1) per sample, with a rate that can glide
// over 10 ms, a phase offset for both channels and an extra offset for the second channel.
template <typename SampleType>
class KwPhasor
{
public:
    KwPhasor()
    {
        rate.setCurrentAndTargetValue (SampleType (0.1));
    }

    // Sizes the ramp scratch; the only call that allocates.
    void prepare (double newSampleRate, int maximumBlockSize)
    {
        // Slow host rates would make the ramp shorter than a few samples.
        sampleRate = juce::jmax ((SampleType) newSampleRate, SampleType (1000));
        invSampleRate = SampleType (1) / sampleRate;
        rate.reset ((int) std::floor (SampleType (0.01) * sampleRate));
        scratch.resize (juce::jmax (16, juce::jmin (maximumBlockSize, 4096)));
        samplesPerBeat = sampleRate * SampleType (60) / tempo;
        phase = SampleType (0);
    }

    // The new rate applies from the next block, without a glide.
    void setRate (SampleType newRate) noexcept
    {
        rate.setCurrentAndTargetValue (newRate);
    }

    // Glides from the current rate to the new one over the ramp length.
    void setRateTarget (SampleType newRate) noexcept
    {
        rate.setTargetValue (newRate);
    }

    SampleType getRate() const noexcept { return rate.getTargetValue(); }
    bool isRateRamping() const noexcept { return rate.isSmoothing(); }

    // Tempo in beats per minute together with the samples per beat derived from it.
    void setTempo (SampleType newTempo) noexcept
    {
        tempo = newTempo;
        samplesPerBeat = sampleRate * SampleType (60) / tempo;
    }

    // Moves the phase exactly as rendering numSamples samples would, without rendering them:
    // a source that nothing reads keeps its place this way.
    void advance (int numSamples) noexcept
    {
        if (numSamples < 1)
            return;

        if (! rate.isSmoothing())
        {
            phase = wrap (phase + invSampleRate * rate.getTargetValue() * (SampleType) numSamples);
            return;
        }

        auto p = phase;
        for (int i = 0; i < numSamples; ++i)
            p = wrap (p + rate.getNextValue() * invSampleRate);
        phase = p;
    }

    // fmod (x, 1) for any x, by one comparison where x lies in [0, 2), as a phase step leaves
    // it: both results are exact, so they are the same number.
    static SampleType wrap (SampleType x) noexcept
    {
        if (x < SampleType (1))
            return x >= SampleType (0) ? x : std::fmod (x, SampleType (1));

        return x < SampleType (2) ? x - SampleType (1) : std::fmod (x, SampleType (1));
    }

    void process (juce::dsp::AudioBlock<SampleType>& block, int numSamples) noexcept
    {
        numSamples = juce::jmin (numSamples, (int) block.getNumSamples());

        if (numSamples < 1 || block.getNumChannels() == 0)
            return;

        if (rate.isSmoothing())
            processRamping (block, numSamples);
        else
            processSteady (block, numSamples);
    }

    bool syncOn = false;
    juce::Array<SampleType> scratch;
    juce::SmoothedValue<SampleType, juce::ValueSmoothingTypes::Linear> rate;
    SampleType sampleRate = SampleType (48000);
    SampleType invSampleRate = SampleType (1) / SampleType (48000);
    SampleType samplesPerBeat = SampleType (24000);
    SampleType tempo = SampleType (120);
    SampleType phase = SampleType (0);
    SampleType phaseOffset = SampleType (0);
    std::atomic<SampleType> stereoOffset { SampleType (0) };

private:
    SampleType withOffset (SampleType p) const noexcept
    {
        return phaseOffset == SampleType (0) ? p : wrap (phaseOffset + p);
    }

    void processSteady (juce::dsp::AudioBlock<SampleType>& block, int numSamples) noexcept
    {
        const auto inc = invSampleRate * rate.getTargetValue();
        auto* left = block.getChannelPointer (0);
        auto p = phase;

        for (int i = 0; i < numSamples; ++i)
        {
            left[i] = withOffset (p);
            p = wrap (p + inc);
        }

        if (block.getNumChannels() > 1)
        {
            auto* right = block.getChannelPointer (1);
            const auto offset = stereoOffset.load (std::memory_order_relaxed);

            if (offset == SampleType (0))
                juce::FloatVectorOperations::copy (right, left, numSamples);
            else
                for (int i = 0; i < numSamples; ++i)
                    right[i] = wrap (left[i] + offset);
        }

        // Taken once from the block start, as the steady rate makes it exact up to rounding.
        phase = wrap (phase + inc * (SampleType) numSamples);
    }

    // The rate glides sample by sample. Blocks longer than the scratch are handled in
    // scratch-sized pieces, so the scratch is never overrun.
    void processRamping (juce::dsp::AudioBlock<SampleType>& block, int numSamples) noexcept
    {
        const auto numChannels = (int) block.getNumChannels();
        const auto offset = stereoOffset.load (std::memory_order_relaxed);
        const bool splitChannels = numChannels > 1 && offset > SampleType (0);
        auto* left = block.getChannelPointer (0);
        const bool useScratch = ! scratch.isEmpty();
        auto p = phase;

        for (int done = 0; done < numSamples;)
        {
            const auto length = useScratch ? juce::jmin (numSamples - done, scratch.size()) : numSamples - done;
            auto* dst = useScratch ? scratch.getRawDataPointer() : left + done;

            for (int i = 0; i < length; ++i)
            {
                dst[i] = withOffset (p);
                p = wrap (p + rate.getNextValue() * invSampleRate);
            }

            if (splitChannels)
            {
                if (dst != left + done)
                    juce::FloatVectorOperations::copy (left + done, dst, length);

                auto* right = block.getChannelPointer (1) + done;

                for (int i = 0; i < length; ++i)
                    right[i] = wrap (dst[i] + offset);
            }
            else
            {
                for (int ch = 0; ch < numChannels; ++ch)
                {
                    auto* out = block.getChannelPointer ((size_t) ch) + done;

                    if (out != dst)
                        juce::FloatVectorOperations::copy (out, dst, length);
                }
            }

            done += length;
        }

        phase = p;
    }
};

} // namespace kw::kwdsp
