#pragma once

#include "KwProcBase.h"
#include "KwPhasor.h"
#include "KwSlide.h"
#include "OnePoleLp.h"
#include "KwTransportPosition.h"

#include <array>
#include <memory>

// The eight plain values (0..1) a unit hands its node every block: knob 1 to 4, then button
// 1 to 4. The unit takes one snapshot per block, so a node sees consistent values.
struct ParamData
{
    float operator[] (int index) const noexcept { return values[(size_t) index]; }
    float& operator[] (int index) noexcept { return values[(size_t) index]; }

    float knob (int number) const noexcept { return values[(size_t) (number - 1)]; }
    float button (int number) const noexcept { return values[(size_t) (3 + number)]; }

    std::array<float, 8> values {};
};

// Which of the five controls (knob 1 to 4, mix) carry modulation in the current block.
using ModActiveFlags = std::array<bool, 5>;

// Base of every effect node. A node is built and prepared off the audio thread, then its
// processBlock replaces the block by its wet signal on the audio thread without allocating.
class KwFxUnitProcBase : public KwProcBase
{
public:
    KwFxUnitProcBase();
    ~KwFxUnitProcBase() override;

    // Called off the audio thread, after tempo and mainEngine are set. Keep the settings in
    // the node's member first; size everything for blocks up to their maximum block size.
    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    // Clears the signal state on the audio thread without allocating.
    void reset() override;

    // Replaces the first numSamples samples of the context's block by the node's wet signal.
    // modSignals has six channels of at least numSamples: channel k is the offset of control
    // k + 1 in [-1, 1], meaningful only where modActive[k] is set.
    virtual void processBlock (const juce::dsp::ProcessContextReplacing<float>& context,
                               juce::dsp::AudioBlock<float>& modSignals,
                               const ParamData& paramData,
                               const ModActiveFlags& modActive,
                               int numSamples);

    virtual void parameterChanged (int paramIndex, float value);
    virtual void setCurParamState (std::array<float, 5> knobState, std::array<float, 4> buttonState);

    // Zero-fills the delay line; does nothing while there is none.
    virtual void clearDelayLineBuf();

    // Building blocks a node equips itself with from its prepare, once the settings are kept.
    // Calling one again replaces what it created before.
    void createSmoother (const juce::dsp::ProcessSpec& nodeSpec, float riseTimeSeconds, float unusedFallTime = 0.35f);
    void createPhasor (const juce::dsp::ProcessSpec& nodeSpec);
    void createOnePole (const juce::dsp::ProcessSpec& nodeSpec);
    // Two zero-filled channels of `length` samples with delayMaxIndex = length - 1 and the
    // per-channel pointers at the start of each channel.
    void createDelayLine (int length);

    juce::dsp::ProcessSpec spec { 10000.0, 10, 2 };
    float invSampleRate = 2.268e-5f;
    float tempo = 120.0f;
    bool firstBlock = true;
    bool nodeFlag = false;
    int delayIndex = 0;
    float delayModDepth = 0.0f;
    float delayBaseTime = 0.0f;
    std::unique_ptr<kw::kwdsp::OnePoleLp<float>> lpFilter;
    std::unique_ptr<kw::kwdsp::OnePoleLp<float>> hpFilter;
    juce::HeapBlock<char> phaseBlockData;
    juce::dsp::AudioBlock<float> phaseBlock;
    std::unique_ptr<kw::kwdsp::KwPhasor<float>> phasor;
    float lpFreqMin = 200.0f;
    float lpFreqMax = 16000.0f;
    float hpFreqMin = 20.0f;
    float hpFreqMax = 1500.0f;
    int delayMaxIndex = 0;
    juce::HeapBlock<char> delayLineData;
    juce::dsp::AudioBlock<float> delayLine;

    // Per channel: the start of its delay-line channel, its last sample and the write position.
    struct DelayPointers
    {
        float* start = nullptr;
        float* last = nullptr;
        float* write = nullptr;
    };
    std::array<DelayPointers, 2> delayPointers {};

    juce::HeapBlock<char> smootherBlockData;
    juce::dsp::AudioBlock<float> smootherBlock;
    std::unique_ptr<kw::kwdsp::KwSlide<float>> smoother;
    // The host's transport, for the nodes that lock to tempo.
    const KwTransportPosition* mainEngine = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE (KwFxUnitProcBase)
};
