#include "DattoroDiffuser.h"

#include "dsp/KwFxNodeBlocks.h"
#include "dsp/KwWideVectors.h"

#include <cmath>

using namespace kw::fxnode;

namespace
{
constexpr int inputAllpassSamples[4] { 139, 107, 379, 277 };
constexpr float inputAllpassGains[4] { 0.75f, 0.75f, 0.625f, 0.625f };

// The pre-delay is counted at this rate whatever the real one.
constexpr float preDelayReferenceRate = 44100.0f;
} // namespace

DattoroDiffuser::DattoroDiffuser()
{
    for (int i = 0; i < 4; ++i)
    {
        inputAllpasses[i].gain = inputAllpassGains[i];
        inputAllpasses[i].makeDelayLine();
    }
}

int DattoroDiffuser::preDelaySamplesFor (float position) noexcept
{
    const auto seconds = 0.25f * lawE (juce::jmax (position, 0.0f));
    return (int) (seconds * preDelayReferenceRate);
}

void DattoroDiffuser::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    sampleRate = newSpec.sampleRate;
    const auto rate = juce::jmax ((float) sampleRate, 1000.0f);

    bandwidth.prepare (rate);
    // Held just under half the rate (only below 18.4 kHz): at or past it the one-pole's
    // coefficient reaches 1 or beyond and the filter stops being stable.
    bandwidth.setCutoff (juce::jmin (9000.0f, 0.49f * rate));

    for (int i = 0; i < 4; ++i)
    {
        inputAllpasses[i].sampleRate = (float) sampleRate;
        inputAllpasses[i].setLengthInSamples (inputAllpassSamples[i]);
    }

    preDelayLine.assign ((size_t) juce::jmax (1, (int) sampleRate), 0.0f);
    preDelayWritePos = 0;
    prepareRamp (preDelayRamp, sampleRate, 0.0005);

    reset();
}

void DattoroDiffuser::reset()
{
    std::fill (preDelayLine.begin(), preDelayLine.end(), 0.0f);
    bandwidth.reset();

    for (auto& apf : inputAllpasses)
        apf.reset();
}

void DattoroDiffuser::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    if (kw::kwdsp::hasWideVectors)
        processWide (context);
    else
        processAnyWidth (context);
}

KW_WIDE_VECTOR_CODE void DattoroDiffuser::processWide (const juce::dsp::ProcessContextReplacing<float>& context)
{
    processAnyWidth (context);
}

void DattoroDiffuser::processAnyWidth (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto& block = context.getOutputBlock();
    const auto numSamples = (int) block.getNumSamples();

    if (numSamples <= 0 || ! canRunInStretches())
        return;

    auto run = startInput (block);

    for (int i = 0; i < numSamples; ++i)
        run.step (i);

    diffuse (run, 0, numSamples);
    endInput (run);
}

DattoroDiffuser::InputRun DattoroDiffuser::startInput (juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numSamples = (int) block.getNumSamples();

    // A ramp too short to take a step (at very low rates) jumps; the pre-delay follows.
    if (preDelayRamp.isSmoothing() || preDelayRamp.getTargetValue() != appliedPreDelay)
    {
        appliedPreDelay = preDelayRamp.getNextValue();
        preDelaySeconds = 0.25f * lawE (juce::jmax (appliedPreDelay, 0.0f));
        preDelaySamples = preDelaySamplesFor (appliedPreDelay);
    }

    auto* mono = block.getChannelPointer (0);
    float* second = nullptr;

    if (block.getNumChannels() > 1)
    {
        second = block.getChannelPointer (1);
        juce::FloatVectorOperations::add (mono, second, numSamples);
        juce::FloatVectorOperations::multiply (mono, 0.5f, numSamples);
    }

    const auto ringLength = (int) preDelayLine.size();
    // Below 11 kHz the line is shorter than the longest pre-delay; stay inside it.
    const auto k = juce::jmin (preDelaySamples, ringLength - 1);

    // The band limit rides in the pre-delay's loop, where the rest of the loop's work hides its
    // recursion.
    return { mono, second, preDelayLine.data(), ringLength, k, preDelayWritePos,
             kw::kwdsp::OnePoleBlock<float> (bandwidth) };
}

void DattoroDiffuser::endInput (const InputRun& run) noexcept
{
    preDelayWritePos = run.writePos;
    run.lowPass.store (bandwidth);
    bandwidth.snapToZero();
}
