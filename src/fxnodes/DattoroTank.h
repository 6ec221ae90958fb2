#pragma once

#include "APF_For_Reverb.h"
#include "DattoroDiffuser.h"
#include "ModulatedAPF_For_Reverb.h"
#include "dsp/KwFxNodeBlocks.h"
#include "dsp/OnePoleLp.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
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
    // The input stage and the tank in one: the diffuser's pre-delay and band limit share the
    // tank's sample-by-sample loop, stretch by stretch, and each stretch is diffused just
    // before the tank takes it. The same samples as input.process() and then process().
    void processWithInput (const juce::dsp::ProcessContextReplacing<float>& context, DattoroDiffuser& input);

    // At once: the node's first block, which starts at its knobs.
    void setDecay (float decay, bool atOnce = false) noexcept
    {
        decayRamp.setTargetValue (decay);
        if (atOnce)
            decayRamp.setCurrentAndTargetValue (decay);
    }
    // Damping position: 1 leaves the top open (15 kHz), 0 damps down to 200 Hz.
    void setDampingPosition (float position, bool atOnce = false) noexcept
    {
        dampingRamp.setTargetValue (position);
        if (atOnce)
            dampingRamp.setCurrentAndTargetValue (position);
    }

    // Largest magnitude that entered or circulated in the tank during the last process call.
    float getLastPeak() const noexcept { return lastPeak; }

    // Decay after prepare, before the first knob value arrives.
    static constexpr float initialDecay = 0.7942677f;

    // One branch of the figure eight in samples, at any rate: what goes round it passes these
    // four stages in turn and is scaled by the decay once.
    struct Branch
    {
        int modulatedAllpass, firstDelay, allpass, secondDelay;

        constexpr int samples() const noexcept { return modulatedAllpass + firstDelay + allpass + secondDelay; }
    };
    static constexpr Branch leftBranch { 683, 4451, 1801, 3719 };
    static constexpr Branch rightBranch { 929, 4217, 2657, 3163 };

private:
    // The block in vectors as wide as the processor has (see KwWideVectors.h).
    void processWide (const juce::dsp::ProcessContextReplacing<float>& context);
    void processWideWithInput (const juce::dsp::ProcessContextReplacing<float>& context, DattoroDiffuser& input);
    void processAnyWidth (const juce::dsp::ProcessContextReplacing<float>& context, DattoroDiffuser* input);

    using Ramp = kw::fxnode::BlockRamp;

    // The tank runs stage by stage over stretches of at most this many samples: its nearest
    // read behind a write is the right output tap, 127 samples into the second right delay,
    // so within a stretch every read finds a sample written before the stretch began.
    static constexpr int maxStretch = 127;

    // A plain delay ring, written and read a stretch at a time. The first maxStretch samples
    // are mirrored past the ring's end, so the samples a stretch reads behind any point of
    // the ring lie in a row.
    struct Delay
    {
        void allocate (int ring)
        {
            ringLength = ring;
            samples.assign ((size_t) (ring + maxStretch), 0.0f);
            writePos = ring - 1;
        }

        void clear() noexcept { std::fill (samples.begin(), samples.end(), 0.0f); }

        // The samples `back` behind each of the next n <= maxStretch writes, in a row; read
        // them before those writes, and only while back >= n, or a read would want a sample
        // of the same stretch.
        const float* behind (int back) const noexcept
        {
            auto p = writePos - back;
            if (p < 0)
                p += ringLength;
            return samples.data() + p;
        }

        // The next n <= maxStretch writes at once.
        void write (const float* src, int n) noexcept
        {
            auto* const ring = samples.data();
            const auto first = juce::jmin (n, ringLength - writePos);
            std::copy_n (src, first, ring + writePos);
            std::copy_n (src + first, n - first, ring);

            // Whatever landed in the mirrored head goes past the end as well.
            if (writePos < maxStretch)
                std::copy_n (ring + writePos, juce::jmin (first, maxStretch - writePos), ring + ringLength + writePos);
            if (n > first)
                std::copy_n (ring, n - first, ring + ringLength);

            writePos += n;
            if (writePos >= ringLength)
                writePos -= ringLength;
        }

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
