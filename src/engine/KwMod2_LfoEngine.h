#pragma once

#include "KwMod2_EngineBase.h"
#include "LfoData.h"
#include "dsp/KwPhasor.h"
#include "dsp/KwSlide.h"

#include <array>
#include <cstdint>

// One LFO: seven tabulated shapes and a random sample-and-hold, a free rate or a tempo
// division locked to the host position, and the shaping chain (inversion, square,
// saturation, jitter, offset, smoothing, width). Its output always lies within 0..1.
class KwMod2_LfoEngine : public KwMod2_EngineBase
{
public:
    // index 0 to 3. The record must outlive the engine.
    KwMod2_LfoEngine (LfoData& data, int index);
    ~KwMod2_LfoEngine() override;

    void reset() override;
    void prepare (const juce::dsp::ProcessSpec& newSpec) override;

    using KwMod2_EngineBase::processBlock;

    // Renders numSamples samples into channel 0 of out; numSamples stays within the prepared
    // maximum block size (longer requests render only that many).
    void processBlock (juce::dsp::AudioBlock<float>& out, float ppq, bool isPlaying, int numSamples) override;

    // A block that nothing reads: the phase, the tempo lock, the sample-and-hold and jitter
    // draws move on exactly as rendering would move them, and no sample is written.
    void keepTime (float ppq, bool isPlaying, int numSamples);
    // True while an unread block cannot be skipped without losing state (the smoother runs).
    bool needsEveryBlock() const noexcept;

    // Takes up the shared wave tables; called once at construction.
    void initialize() override;

    void setBpm (float bpm) override;

    // While synced, moves the phase to where the host position puts it: the number of LFO
    // cycles since the start of the song, modulo 1.
    void syncToHost (float ppq) override;

    // Free-running rate in Hz of the 0..1 control: 0.01 Hz to 20 Hz on an exponential scale.
    static float getFreeLfoRate (float x) noexcept;

private:
    float computeRate (bool sync, float rateControl) const noexcept;
    // computeRate, worked out again only when one of its inputs changed.
    float blockRate (bool sync, float rateControl) noexcept;
    void runBlock (float* out, float ppq, bool isPlaying, int numSamples) noexcept;
    void renderSampleAndHold (float* out, int numSamples) noexcept;
    void renderJitter (bool rendered, int numSamples, float jit) noexcept;

    static constexpr int tablePoints = 128;

    using WaveTables = std::array<juce::dsp::LookupTableTransform<float>, kwWavetableHandler::numTableShapes>;
    // The tabulated shapes: the same for every LFO, so built once per process and only read.
    static const WaveTables& sharedWaveTables();
    const WaveTables& waveTables;

    bool rateKnown = false;
    bool rateSync = false;
    std::uint32_t rateControlBits = 0;
    std::uint32_t rateTempoBits = 0;
    float rate = 0.0f;

    float heldValue = 0.0f;
    float previousPhase = 1.0f;
    bool synced = false;

    kw::kwdsp::KwPhasor<float> phasor;
    juce::HeapBlock<char> phaseMemory;
    juce::dsp::AudioBlock<float> phaseBlock;

    juce::HeapBlock<char> jitterMemory;
    juce::dsp::AudioBlock<float> jitterBlock;
    kw::kwdsp::KwPhasor<float> jitterPhasor;
    juce::HeapBlock<char> jitterPhaseMemory;
    juce::dsp::AudioBlock<float> jitterPhaseBlock;
    float previousJitterPhase = 0.0f;
    float segmentStart = 0.0f;
    juce::Random jitterRandom;
    float segmentEnd = 0.0f;
    float jitterDepth = 0.0f;

    kw::kwdsp::KwSlide<float> smoother;
    float (*saturationFunction) (float) = nullptr;

    LfoData& settings;
    int capacity = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwMod2_LfoEngine)
};
