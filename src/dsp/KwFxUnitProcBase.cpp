/*
 * Base of the effect nodes: empty defaults for the processing calls, plus helpers a node's prepare
 * calls to build its smoother, phasor, one-pole pair and two-channel delay line. The smoother,
 * phase and delay storage is allocated into heap blocks that non-owning audio blocks then view, so
 * these helpers run off the audio thread. The destructor releases each view before its storage.
 */
#include "KwFxUnitProcBase.h"

KwFxUnitProcBase::KwFxUnitProcBase() = default;

KwFxUnitProcBase::~KwFxUnitProcBase()
{
    // Each view is emptied before its heap block is freed, so no block is left pointing at
    // released memory.
    smoother.reset();
    smootherBlock = {};
    smootherBlockData.free();
    delayLine = {};
    delayLineData.free();
    phasor.reset();
    phaseBlock = {};
    phaseBlockData.free();
    hpFilter.reset();
    lpFilter.reset();
}

// Empty defaults: a node that overrides none of these leaves the block as it came and ignores
// parameter calls.
void KwFxUnitProcBase::prepare (const juce::dsp::ProcessSpec&) {}
void KwFxUnitProcBase::process (const juce::dsp::ProcessContextReplacing<float>&) {}
void KwFxUnitProcBase::reset() {}

void KwFxUnitProcBase::processBlock (const juce::dsp::ProcessContextReplacing<float>&, juce::dsp::AudioBlock<float>&,
                                     const ParamData&, const ModActiveFlags&, int)
{
}

void KwFxUnitProcBase::parameterChanged (int, float) {}
void KwFxUnitProcBase::setCurParamState (std::array<float, 5>, std::array<float, 4>) {}

void KwFxUnitProcBase::clearDelayLineBuf()
{
    for (size_t ch = 0; ch < delayLine.getNumChannels(); ++ch)
        juce::FloatVectorOperations::clear (delayLine.getChannelPointer (ch), (int) delayLine.getNumSamples());
}

void KwFxUnitProcBase::createSmoother (const juce::dsp::ProcessSpec& nodeSpec, float riseTimeSeconds, float)
{
    smootherBlock = juce::dsp::AudioBlock<float> (smootherBlockData, 2, nodeSpec.maximumBlockSize);
    smootherBlock.clear();

    smoother = std::make_unique<kw::kwdsp::KwSlide<float>>();
    // The rate comes from the member spec, which the node's prepare keeps before this call.
    // Example at 48000 Hz: a rise of 0.01 s gives riseCoef 1/480, about 0.0021, and the fixed 0.35
    // s fall gives 1/16800.
    smoother->sampleRate = (float) spec.sampleRate;
    smoother->reset();
    // The floor of ten samples keeps either coefficient at or below 0.1.
    smoother->riseCoef = 1.0f / juce::jmax (riseTimeSeconds * smoother->sampleRate, 10.0f);
    smoother->fallCoef = 1.0f / juce::jmax (0.35f * smoother->sampleRate, 10.0f);
}

void KwFxUnitProcBase::createPhasor (const juce::dsp::ProcessSpec& nodeSpec)
{
    phasor = std::make_unique<kw::kwdsp::KwPhasor<float>>();
    phasor->prepare (spec.sampleRate, (int) spec.maximumBlockSize);
    // Left uncleared: the phasor overwrites whatever part of it is used.
    phaseBlock = juce::dsp::AudioBlock<float> (phaseBlockData, 2, nodeSpec.maximumBlockSize);
}

void KwFxUnitProcBase::createOnePole (const juce::dsp::ProcessSpec& nodeSpec)
{
    hpFilter = std::make_unique<kw::kwdsp::OnePoleLp<float>>();
    lpFilter = std::make_unique<kw::kwdsp::OnePoleLp<float>>();
    hpFilter->prepare (juce::jmax ((float) spec.sampleRate, 1000.0f));
    lpFilter->prepare (juce::jmax ((float) nodeSpec.sampleRate, 1000.0f));
}

void KwFxUnitProcBase::createDelayLine (int length)
{
    length = juce::jmax (1, length);
    // A length of 0 or less still yields one sample, with start, last and write all on it; a
    // length of 4800 gives delayMaxIndex 4799.
    delayLine = juce::dsp::AudioBlock<float> (delayLineData, 2, (size_t) length);
    delayMaxIndex = length - 1;
    delayIndex = 0;
    clearDelayLineBuf();

    for (size_t ch = 0; ch < 2; ++ch)
    {
        auto* start = delayLine.getChannelPointer (ch);
        delayPointers[ch] = { start, start + delayMaxIndex, start };
    }
}

// The building blocks are used for float only; instantiating them here keeps every member compiled.
template class kw::kwdsp::KwSlide<float>;
template class kw::kwdsp::KwPhasor<float>;
template class kw::kwdsp::OnePoleLp<float>;
