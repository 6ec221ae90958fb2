#pragma once

#include "BpUnit.h"

// Three parallel band-passes on the first three formants of a vowel (knob 1) for one of
// three speaker groups (knob 3), each weighted by the formant's level; knob 2 sets how fast
// the bands glide to a new vowel, knob 4 adds 0 to +12 dB.
class KwFxNode_Formant2 : public KwFxUnitProcBase
{
public:
    static constexpr int numVowels = 10;
    static constexpr int numGroups = 3;
    static constexpr int numBands = 3;

    // Formant frequencies in Hz by vowel, speaker group ("Men", "Women", "Children") and band.
    static const float formantFrequencies[numVowels][numGroups][numBands];
    // Formant levels in dB by vowel and band.
    static const float formantLevels[numVowels][numBands];

    // Vowel index for a knob 1 value and group index for a knob 3 value, both in 0..1.
    static int vowelIndex (float x) noexcept;
    static int groupIndex (float x) noexcept;

    KwFxNode_Formant2() = default;
    ~KwFxNode_Formant2() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;
    void processBlock (const juce::dsp::ProcessContextReplacing<float>& context,
                       juce::dsp::AudioBlock<float>& modSignals,
                       const ParamData& paramData,
                       const ModActiveFlags& modActive,
                       int numSamples) override;
    void setCurParamState (std::array<float, 5> knobState, std::array<float, 4> buttonState) override;

private:
    void setSmoothingTime (float smoothPosition) noexcept;

    std::array<BpUnit, numBands> bands;
    std::array<float, numBands> bandFrequencies { 200.0f, 1000.0f, 3000.0f };

    kw::fxnode::BlockRamp smoothRamp { 0.0f };
    std::array<kw::fxnode::BlockRamp, numBands> levelRamps { kw::fxnode::BlockRamp { 0.5f }, kw::fxnode::BlockRamp { 0.5f },
                                                          kw::fxnode::BlockRamp { 0.5f } };
    kw::fxnode::BlockRamp gainRamp { 0.0f };

    juce::HeapBlock<char> workData;
    juce::dsp::AudioBlock<float> workBlock;

    JUCE_DECLARE_NON_COPYABLE (KwFxNode_Formant2)
};
