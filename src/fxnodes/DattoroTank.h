#pragma once

#include "APF_For_Reverb.h"
#include "ModulatedAPF_For_Reverb.h"
#include "dsp/KwFxNodeBlocks.h"
#include "dsp/OnePoleLp.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

// The figure-eight tank of the plate reverb: two cross-coupled branches of modulated allpass,
// delay, damping, decay and allpass, read at five taps per side for the stereo output.
class DattoroTank : public juce::dsp::ProcessorBase
{
public:
    DattoroTank();

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    // Channels 0 and 1 in, left and right reverberation out.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void reset() override;

    void setDecay (float decay) noexcept { decayRamp.setTargetValue (decay); }
    // Damping position: 1 leaves the top open (15 kHz), 0 damps down to 200 Hz.
    void setDampingPosition (float position) noexcept { dampingRamp.setTargetValue (position); }

    // Largest magnitude that entered or circulated in the tank during the last process call.
    float getLastPeak() const noexcept { return lastPeak; }

    // Decay after prepare, before the first knob value arrives.
    static constexpr float initialDecay = 0.7942677f;

private:
    using Ramp = kw::fxnode::BlockRamp;

    // A plain delay ring with reads k samples behind the write position.
    struct Delay
    {
        void allocate (int ring)
        {
            ringLength = ring;
            samples.assign ((size_t) ring + 1, 0.0f);
            writePos = ring - 1;
        }

        float read (int back) const noexcept
        {
            auto p = writePos - back;
            if (p < 0)
                p += ringLength;
            return samples[(size_t) p];
        }

        void write (float x) noexcept
        {
            samples[(size_t) writePos] = x;
            if (++writePos >= ringLength)
                writePos = 0;
        }

        void clear() noexcept { std::fill (samples.begin(), samples.end(), 0.0f); }

        // The ring's write position in a local for a loop over a block.
        struct Run
        {
            float read (int back) const noexcept
            {
                auto p = writePos - back;
                if (p < 0)
                    p += ringLength;
                return samples[p];
            }

            void write (float x) noexcept
            {
                samples[writePos] = x;
                if (++writePos >= ringLength)
                    writePos = 0;
            }

            float* samples;
            int ringLength, writePos;
        };

        Run startRun() noexcept { return { samples.data(), ringLength, writePos }; }
        void endRun (const Run& run) noexcept { writePos = run.writePos; }

        std::vector<float> samples;
        int ringLength = 1;
        int writePos = 0;
    };

    void setDampingCutoff (float hz) noexcept;

    double sampleRate = 44100.0;

    ModulatedAPF_For_Reverb<float> modApfLeft, modApfRight;
    APF_For_Reverb<float> apfLeft, apfRight;
    Delay firstLeft, firstRight, secondLeft, secondRight;

    // One state per branch: channel 0 left, channel 1 right.
    kw::kwdsp::OnePoleLp<float> damping;

    Ramp decayRamp { initialDecay };
    Ramp dampingRamp { 0.5f };
    float appliedDamping = 0.5f;

    float leftEnd = 0.0f;
    float rightEnd = 0.0f;
    float lastPeak = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (DattoroTank)
};
