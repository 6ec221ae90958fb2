#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

// Schroeder allpass of the plate reverb: a ring of L samples with gain g. Fields are set by
// the owner, then makeDelayLine sizes and clears the line.
template <typename SampleType>
class APF_For_Reverb
{
public:
    // L = trunc (sampleRate x seconds); the owners give lengths as whole samples over the
    // rate, so a tiny tolerance absorbs the rounding of that quotient.
    void makeDelayLine()
    {
        length = juce::jmax (1, (int) ((double) sampleRate * (double) seconds + 1.0e-3));
        line.assign ((size_t) length + 1, SampleType (0));
        // The first write lands in the spare last sample; writing then cycles over the ring.
        writePos = length;
    }

    // Lengths in samples at the current sample rate.
    void setLengthInSamples (int samples)
    {
        seconds = (float) ((double) samples / (double) sampleRate);
        makeDelayLine();
    }

    // The moving state in locals, for a loop over a block (see ModulatedAPF_For_Reverb).
    struct Run
    {
        SampleType processSample (SampleType x) noexcept
        {
            const auto m = line[writePos];
            const auto v = x - gain * m;
            line[writePos] = v;

            if (++writePos >= length)
                writePos = 0;

            return m + gain * v;
        }

        SampleType* line;
        int length, writePos;
        SampleType gain;
    };

    Run startRun() noexcept { return { line.data(), length, writePos, gain }; }

    // n samples in place, the same steps as processSample on each. Within a stretch of the
    // ring that does not wrap, every sample reads and writes its own slot, written a whole
    // ring earlier, so the samples of a stretch do not depend on one another and the loop
    // runs as vector arithmetic.
    void process (SampleType* data, int n) noexcept
    {
        auto* const ring = line.data();
        const auto g = gain;

        while (n > 0)
        {
            // The spare slot after the ring (where the first write lands) is a stretch of one.
            const auto stretch = juce::jmin (n, juce::jmax (1, length - writePos));
            auto* const slots = ring + writePos;

            for (int i = 0; i < stretch; ++i)
            {
                const auto m = slots[i];
                const auto v = data[i] - g * m;
                slots[i] = v;
                data[i] = m + g * v;
            }

            writePos += stretch;
            if (writePos >= length)
                writePos = 0;

            data += stretch;
            n -= stretch;
        }
    }
    void endRun (const Run& run) noexcept { writePos = run.writePos; }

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

    float sampleRate = 44100.0f;
    float seconds = 0.001f;
    SampleType gain = SampleType (0.5);

private:
    int length = 100;
    std::vector<SampleType> line;
    int writePos = 0;
};
