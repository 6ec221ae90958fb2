#pragma once

#include "EnvData.h"
#include "KwEnvFollow.h"
#include "KwMod2_EngineBase.h"
#include "KwNoFbDelay.h"

// One envelope follower: turns the level of the main input (or, with "sc" on, of the
// side-chain input) into a control signal between 0 and 1. The chain is a one-pole high-pass
// and low-pass, rectification, a delay, a pre-smoother and an attack/release envelope, an
// optional smoother, a gain, a clip, an output amount and an optional inversion.
class KwMod2_EnvEngine : public KwMod2_EngineBase
{
public:
    // index 0 or 1 (follower 1 or 2). The record must outlive the engine.
    KwMod2_EnvEngine (EnvData& data, int index);
    ~KwMod2_EnvEngine() override;

    void reset() override;
    void prepare (const juce::dsp::ProcessSpec& newSpec) override;

    using KwMod2_EngineBase::processBlock;

    // Renders numSamples samples into channel 0 of out. Only reads mainIn and sideChainIn; a
    // selected input without channels counts as silence.
    void processBlock (juce::dsp::AudioBlock<float>& out, juce::dsp::AudioBlock<float>& mainIn,
                       juce::dsp::AudioBlock<float>& sideChainIn, float ppq, bool isPlaying,
                       int numSamples) override;

    // Ramp lengths from the current sample rate, ramps at their rest values. Construction calls it; a
    // further call before the first preparation changes nothing.
    void initialize() override;

    // Back to the resting state of a fresh preparation: envelope, filters, smoothers and the
    // delay ring at zero. The main engine calls it when the follower is read again after
    // blocks in which nothing read it.
    void restart() noexcept;
    // Audio thread, before a block: the filters, the delay, the gain and the amount stand at
    // their settings at once, without a glide.
    void jumpToSettings() noexcept;
    void parameterChanged (const juce::String&, float) override {}

    //==============================================================================
    // The laws from plain values 0..1, shared with the tests.
    static float highPassFrequency (float x) noexcept;
    static float lowPassFrequency (float x, float lowestFrequency, float filterSampleRate) noexcept;
    static float attackTime (float x) noexcept;
    static float releaseTime (float x) noexcept;
    static float gainFactor (float x) noexcept;
    static float delayTime (float x) noexcept;

private:
    using LinearRamp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    // One-pole in topology-preserving form; the high-pass is the input minus the low-pass.
    struct OnePoleFilter
    {
        float sampleRate = 1000.0f;
        float invSampleRate = 0.001f;
        float state = 0.0f;
        float coefficient = 0.0f;
        float frequency = 20.0f;

        void setSampleRate (float newSampleRate) noexcept;
        void setFrequency (float hz) noexcept;
        void snapState() noexcept;
    };

    void updateFilterFrequencies() noexcept;

    static constexpr float preSmootherCoef = 0.01980198f; // about 50 samples of time constant
    static constexpr int delayRampSteps = 4;
    static constexpr float glidingLowPassBottom = 100.0f;
    static constexpr float preparedLowPassBottom = 200.0f;

    float envelope = 0.0f;
    bool sideChainOn = false;

    LinearRamp gainRamp, amountRamp;
    LinearRamp highPassValue, lowPassValue; // advanced one step per block
    LinearRamp delayTimeRamp;               // advanced one step per block

    OnePoleFilter highPass, lowPass;
    // The values the filter coefficients were last computed from.
    float highPassCoefValue = 0.0f, lowPassCoefValue = 1.0f;

    int workCapacity = 0;

    float preSmootherState = 0.0f;
    EnvFollower detectors;
    KwNoFbDelay<float> delay;

    float smoothG = 0.0f, smoothM = 1.0f, smoothState = 0.0f;

    EnvData* settings = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwMod2_EnvEngine)
};
