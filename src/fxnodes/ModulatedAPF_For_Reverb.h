#pragma once

#include "KwFxNodeBlocks.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

// Allpass of the reverb tank whose delay sweeps over its last 16 samples with a slow raised
// cosine LFO, breaking up the tank's fixed resonances.
template <typename SampleType>
class ModulatedAPF_For_Reverb
{
public:
    ModulatedAPF_For_Reverb()
    {
        shape.initialise ([] (SampleType p)
                          {
                              const auto twoPi = juce::MathConstants<SampleType>::twoPi;
                              return SampleType (0.46) - SampleType (0.5) * std::cos (twoPi * p)
                                     + SampleType (0.04) * std::cos (SampleType (2) * twoPi * p);
                          },
                          SampleType (0), SampleType (1), 128);
        makeDelayLine();
    }

    void makeDelayLine()
    {
        const auto rate = juce::jmax (sampleRate, 1000.0f);
        // As in APF_For_Reverb, a tolerance for lengths given as whole samples over the rate.
        length = juce::jmax (17, (int) ((double) seconds * (double) rate + 1.0e-3));
        excursion = 16.0f / rate;
        base = (float) length / rate - excursion;

        line.assign ((size_t) length + 1, SampleType (0));
        writePos = 0;
        fraction = SampleType (0);
        phase = SampleType (0);
        countdown = 0;
    }

    void setLengthInSamples (int samples)
    {
        seconds = (float) ((double) samples / (double) juce::jmax (sampleRate, 1000.0f));
        makeDelayLine();
    }

    // The allpass's moving state in locals, for a loop over a block: a member written back
    // each sample would be stored and loaded again for the next one.
    struct Run
    {
        SampleType processSample (SampleType x) noexcept
        {
            advance();

            const auto d = kw::fxnode::readRingAt (line, writePos, length, whole, fraction);
            const auto v = x + gain * d;
            line[writePos] = v;

            if (++writePos >= length)
                writePos = 0;

            return d - gain * v;
        }

        // The LFO's share of one sample: the phase moves on and, every 64 samples, the delay
        // follows it. True where the delay changed.
        bool advance() noexcept
        {
            phase += increment;

            // The phase moves by far less than one a sample from [0, 1), so taking 1 off once
            // it reaches 1 is exactly phase - floor (phase), without a library call per sample.
            if (phase >= SampleType (1))
                phase -= SampleType (1);
            if (phase >= SampleType (1) || phase < SampleType (0))
                phase -= std::floor (phase);

            if (--countdown > 0)
                return false;

            // The delay runs between length - 16 and length samples, refreshed every 64.
            const auto d = juce::jlimit (0.0f, (float) length,
                                         ((float) shape->processSampleUnchecked (phase) * excursion + base) * sampleRate);
            whole = (int) std::floor (d);
            fraction = SampleType (d - (float) whole);
            countdown = 64;
            return true;
        }

        // The allpass's share of n samples in place, at the delay of the last advance: what
        // processSample does after advance, a row of the ring at a time. The delay is at
        // least length - 16 samples, so a stretch of the block never reads its own writes.
        void allpass (SampleType* data, int n) noexcept
        {
            const auto g = gain, f = fraction;

            while (n > 0)
            {
                const auto reads = kw::fxnode::ringReadSlots (writePos, length, whole);

                // Up to the first wrap of the write position or either read.
                const auto row = juce::jmin (n, length - writePos, length - juce::jmax (reads.near, reads.far));
                const auto* const near = line + reads.near;
                const auto* const far = line + reads.far;
                auto* const slots = line + writePos;

                for (int i = 0; i < row; ++i)
                {
                    const auto a = near[i];
                    const auto d = a + (far[i] - a) * f;
                    const auto v = data[i] + g * d;
                    slots[i] = v;
                    data[i] = d - g * v;
                }

                writePos += row;
                if (writePos >= length)
                    writePos = 0;

                data += row;
                n -= row;
            }
        }

        SampleType* line;
        const juce::dsp::LookupTableTransform<SampleType>* shape;
        int length, writePos, countdown, whole;
        SampleType phase, increment, gain, fraction;
        float excursion, base, sampleRate;
    };

    Run startRun() noexcept
    {
        return { line.data(), &shape, length, writePos, countdown, whole, phase, increment, gain, fraction,
                 excursion, base, sampleRate };
    }

    void endRun (const Run& run) noexcept
    {
        writePos = run.writePos;
        countdown = run.countdown;
        whole = run.whole;
        phase = run.phase;
        fraction = run.fraction;
    }

    SampleType processSample (SampleType x) noexcept
    {
        auto run = startRun();
        const auto y = run.processSample (x);
        endRun (run);
        return y;
    }

    void reset() noexcept
    {
        std::fill (line.begin(), line.end(), SampleType (0));
    }

    int getLength() const noexcept { return length; }

    float sampleRate = 1000.0f;
    float seconds = 1.024f;
    SampleType gain = SampleType (0.5);
    SampleType increment = SampleType (0);

private:
    juce::dsp::LookupTableTransform<SampleType> shape;
    int length = 1024;
    float excursion = 0.016f;
    float base = 1.008f;
    std::vector<SampleType> line;
    int writePos = 0;
    SampleType phase = SampleType (0);
    int countdown = 0;
    int whole = 0;
    SampleType fraction = SampleType (0);
};
