#pragma once

#include "DattoroDiffuser.h"
#include "DattoroTank.h"
#include "dsp/KwFxNodeBlocks.h"
#include "dsp/KwFxUnitProcBase.h"

#include <limits>

// Plate reverb of Dattorro's figure-eight topology. Knob 1 pre-delay, knob 2 decay, knob 3
// high damping, knob 4 gain (0 to +12 dB). Every length is a fixed number of samples, so the
// reverb is shorter in seconds at higher rates.
class KwFxNode_Reverb : public KwFxUnitProcBase
{
public:
    KwFxNode_Reverb();
    ~KwFxNode_Reverb() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;
    void processBlock (const juce::dsp::ProcessContextReplacing<float>& context,
                       juce::dsp::AudioBlock<float>& modSignals,
                       const ParamData& paramData,
                       const ModActiveFlags& modActive,
                       int numSamples) override;
    void setCurParamState (std::array<float, 5> knobState, std::array<float, 4> buttonState) override;

    // Decay per tank pass for a decay knob position: 0.1 at 0, about 0.9995 at 1.
    static float decayFor (float position) noexcept;
    // Damping ramp value for a damping knob position: 1 (open) at 0, 0 (200 Hz) at 1.
    static float dampingFor (float position) noexcept;

    // Once every value inside the reverb has stayed below this for quietSamplesToClear
    // samples, the lines are cleared, so a tail ends in exact silence instead of decaying
    // through the float range for minutes.
    static constexpr float tailFloor = 1.0e-8f;
    // Longest pre-delay (11013) plus the longest tank ring (4451), rounded up.
    static constexpr int quietSamplesToClear = 16384;

private:
    using Ramp = kw::fxnode::BlockRamp;

    DattoroDiffuser diffuser;
    DattoroTank tank;
    Ramp gainRamp { 1.0f };

    juce::HeapBlock<char> stereoScratchData;
    juce::dsp::AudioBlock<float> stereoScratch;

    int quietSamples = 0;
    // The gain knob's position the gain ramp's target was last worked out from.
    float gainPosition = std::numeric_limits<float>::quiet_NaN();
    bool tailCleared = true;

    JUCE_DECLARE_NON_COPYABLE (KwFxNode_Reverb)
};
