#pragma once

#include "dsp/KwLfoNode.h"
#include "dsp/KwShapeTable.h"

// Tremolo and auto-pan: each channel is multiplied by an LFO swinging between 0 and 1, the
// two channels' LFOs between in phase (knob 2 at 0) and half a cycle apart (knob 2 at 1).
// Knob 1 is the rate, free or (button 1) one of the 27 LFO tempo divisions, pulled into phase
// with the host position while the transport plays. Button 2 picks "Sin" or "Tri"; knobs 3
// and 4 set a high-pass and a low-pass after the LFO.
class KwFxNode_TrePan : public KwLfoNode
{
public:
    static constexpr int numDivisions = 27;

    KwFxNode_TrePan();
    ~KwFxNode_TrePan() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;
    void setCurParamState (std::array<float, 5> knobState, std::array<float, 4> buttonState) override;

    // Rate in Hz of LFO tempo division j at a tempo in beats per minute; 0 outside 0 to 26.
    static float syncedRate (int division, float bpm) noexcept;
    // Rate in Hz of the free rate knob, 0.01 Hz to 20 Hz.
    static float freeRate (float x) noexcept;
    // The tempo the LFO follows: what the phasor is given, so a tempo of 0, a negative one or
    // none at all can never turn the rate or the host alignment into NaN.
    static float usableTempo (float bpm) noexcept;

private:
    void alignToHost (double hostPosition, float bpm) noexcept;

    kw::fxnode::BlockRamp rateRamp { 0.5f };
    kw::fxnode::BlockRamp widthRamp { 0.0f };
    kw::fxnode::BlockRamp hpRamp { 0.0f };
    kw::fxnode::BlockRamp lpRamp { 1.0f };

    bool syncOn = false;
    int shapeIndex = 0;
    bool rateModulated = false;

    std::array<KwShapeTable, 2> shapeTables;

    void processLfoBlock (juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels,
                          const ParamData& paramData, const kwnode::BlockControls& controls) override;

    JUCE_DECLARE_NON_COPYABLE (KwFxNode_TrePan)
};
