#pragma once

#include "APF_For_Reverb.h"
#include "dsp/KwFxNodeBlocks.h"
#include "dsp/OnePoleLp.h"

#include <juce_dsp/juce_dsp.h>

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
    void setPreDelayPosition (float position) noexcept { preDelayRamp.setTargetValue (position); }
    int getPreDelaySamples() const noexcept { return preDelaySamples; }

    // Pre-delay in samples for a knob position: up to a quarter second at 44.1 kHz, the same
    // count at every rate.
    static int preDelaySamplesFor (float position) noexcept;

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
