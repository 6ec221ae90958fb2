#pragma once

#include "APF_For_Reverb.h"
#include "dsp/KwFxNodeBlocks.h"
#include "dsp/OnePoleLp.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <vector>

// Input stage of the plate reverb: sums the input to mono, delays it by the pre-delay,
// band-limits it and smears it through four allpasses. Lengths are whole samples, the same
// at every sample rate.
class DattoroDiffuser : public juce::dsp::ProcessorBase
{
public:
    DattoroDiffuser();

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void reset() override;

    // Target of the pre-delay ramp: knob position 0 to 1.
    // At once: the node's first block, which starts at its knobs.
    void setPreDelayPosition (float position, bool atOnce = false) noexcept
    {
        preDelayRamp.setTargetValue (position);
        if (atOnce)
            preDelayRamp.setCurrentAndTargetValue (position);
    }
    int getPreDelaySamples() const noexcept { return preDelaySamples; }

    // Pre-delay in samples for a knob position: up to a quarter second at 44.1 kHz, the same
    // count at every rate.
    static int preDelaySamplesFor (float position) noexcept;

    // The stage a stretch at a time, for a tank that runs its own sample-by-sample work in the
    // same loop (DattoroTank::processWithInput), so that the band limit's recursion and the
    // tank's hide each other's latency: startInput once per block, then step() on each sample
    // of a stretch and diffuse() on the stretch, then endInput(). The same steps on every sample
    // as process(), so the samples are the same to the bit.
    struct InputRun
    {
        float* mono;
        float* second;
        float* line;
        int ringLength, k, writePos;
        kw::kwdsp::OnePoleBlock<float> lowPass;

        // The pre-delay and the band limit of sample i of the block.
        void step (int i) noexcept
        {
            line[writePos] = mono[i];
            auto x = mono[i];

            if (k >= 1)
            {
                auto readPos = writePos + k;
                if (readPos >= ringLength)
                    readPos -= ringLength;
                x = line[readPos];
            }

            if (--writePos < 0)
                writePos = ringLength - 1;

            mono[i] = lowPass.lowPass (0, x);
        }
    };

    // False before preparation: then only process() may run (it passes the block on as it is).
    bool canRunInStretches() const noexcept { return ! preDelayLine.empty(); }
    InputRun startInput (juce::dsp::AudioBlock<float>& block) noexcept;
    // Samples [start, start + n) after their steps: the allpasses in turn (none feeds back into
    // one before it, so a stretch at a time gives what the whole block at once gives), then the
    // second channel, if any, takes the result as well.
    void diffuse (InputRun& run, int start, int n) noexcept
    {
        for (auto& apf : inputAllpasses)
            apf.process (run.mono + start, n);

        if (run.second != nullptr)
            std::copy_n (run.mono + start, n, run.second + start);
    }
    void endInput (const InputRun& run) noexcept;

private:
    // The block in vectors as wide as the processor has (see KwWideVectors.h).
    void processWide (const juce::dsp::ProcessContextReplacing<float>& context);
    void processAnyWidth (const juce::dsp::ProcessContextReplacing<float>& context);

    using Ramp = kw::fxnode::BlockRamp;

    double sampleRate = 44100.0;
    std::vector<float> preDelayLine;
    int preDelayWritePos = 0;
    Ramp preDelayRamp { 0.0f };
    float appliedPreDelay = 0.0f;
    float preDelaySeconds = 0.0f;
    int preDelaySamples = 0;

    kw::kwdsp::OnePoleLp<float> bandwidth;
    APF_For_Reverb<float> inputAllpasses[4];

    JUCE_DECLARE_NON_COPYABLE (DattoroDiffuser)
};
