/*
 * Haas delay node. Each block turns knobs 1 and 2 into delay-time targets and fills per-sample
 * time curves in the smoother block, adding modulation where active, then glides them through
 * timeGlide. Per sample, each channel's ring is read at its time before the new input is written,
 * and the output gain is applied last. prepare must run first to size the ring and the smoother.
 */
#include "KwFxNode_Haas.h"

using namespace kw::fxnode;

float KwFxNode_Haas::haasTime (float knob) noexcept
{
    // Linear from 0.5 ms to 40 ms; for example knob 0.5 gives 0.0005 + 0.5·0.0395 = 0.02025 s.
    return knob == 0.0f ? 0.0f : 0.0005f + knob * (longestTime - 0.0005f);
}

void KwFxNode_Haas::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    invSampleRate = 1.0f / (float) spec.sampleRate;

    // 8192 samples hold 40 ms up to about 204 kHz; above that the line grows with the rate so
    // the longest delay and its interpolation partner stay inside.
    createDelayRing (*this, juce::jmax (8192, (int) std::ceil ((double) longestTime * spec.sampleRate) + 3));

    createSmoother (spec, 0.35f);
    prepareRamp (outputGain, spec.sampleRate, 0.0003);

    // −1 lies outside the 0..longestTime range that delay times are kept in.
    for (auto& r : reads)
        r.lastTime = -1.0f;
}

void KwFxNode_Haas::reset()
{
    // Only the delay buffer is cleared; the read caches and the time glide keep their state.
    clearDelayLineBuf();
}

void KwFxNode_Haas::processBlock (const juce::dsp::ProcessContextReplacing<float>& context,
                                  juce::dsp::AudioBlock<float>& modSignals,
                                  const ParamData& paramData,
                                  const ModActiveFlags& modActive,
                                  int numSamples)
{
    auto io = delayCallBlock (*this, context, numSamples);
    const auto n = (int) io.getNumSamples();

    if (n == 0)
        return;
    const auto numChannels = juce::jmin ((int) io.getNumChannels(), 2);

    leftTimeTarget = haasTime (paramData.knob (1));
    rightTimeTarget = haasTime (paramData.knob (2));

    if (firstBlock)
    {
        // On the first block the glide jumps straight to the targets instead of sweeping from its
        // start value.
        timeGlide.jumpTo (*smoother, leftTimeTarget, rightTimeTarget);
    }

    // The block maximum of modulation channel 2 is added and the result clamped. The gain is
    // 10^(12k/20); for example k = 0.5 gives about 1.995, or +6 dB.
    const auto gainKnob = modActive[2] ? juce::jlimit (0.0001f, 0.999999f, paramData.knob (3) + blockMax (modSignals.getChannelPointer (2), n))
                                       : paramData.knob (3);
    outputGain.setTargetValue (std::pow (10.0f, 12.0f * gainKnob / 20.0f));
    firstBlock = false;

    // Scaled down on entry and back up by 4 after the delay.
    io.multiplyBy (0.25f);

    // Modulation moves a time towards the longest one (up) or towards 0 (down), unsquared.
    const float targets[2] = { leftTimeTarget, rightTimeTarget };

    for (size_t ch = 0; ch < 2; ++ch)
    {
        auto* times = smootherBlock.getChannelPointer (ch);

        if (modActive[ch])
        {
            // time = target + mod·(longest − target), clipped to 0..longest. With a 10 ms target,
            // mod 0.5 gives 25 ms and mod −0.2 gives 4 ms.
            juce::FloatVectorOperations::multiply (times, modSignals.getChannelPointer (ch), longestTime - targets[ch], n);
            juce::FloatVectorOperations::add (times, targets[ch], n);
            juce::FloatVectorOperations::clip (times, times, 0.0f, longestTime, n);
        }
        else
        {
            juce::FloatVectorOperations::fill (times, targets[ch], n);
        }
    }

    auto times = smootherBlock.getSubBlock (0, (size_t) n);
    timeGlide.process (*smoother, times, n);

    const auto ringLength = delayMaxIndex;
    const auto sampleRate = (float) spec.sampleRate;

    for (int i = 0; i < n; ++i)
    {
        // Each channel is read before its input is written, so the newest sample in the ring is
        // one step old; this is why a time of 0 gives a one-sample delay.
        float delayed[2] {};

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto c = (size_t) ch;
            updateRingRead (reads[c], smootherBlock.getChannelPointer (c)[i], sampleRate, ringLength - 1);
            delayed[c] = readRing (delayPointers[c], ringLength, reads[c]);
        }

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto c = (size_t) ch;
            auto* sample = io.getChannelPointer (c) + i;
            writeRing (delayPointers[c], *sample);
            *sample = delayed[c];
        }
    }

    io.multiplyBy (4.0f);
    // Applying the SmoothedValue to the block advances it once per sample.
    io.multiplyBy (outputGain);
}

// Only the gain jumps to its stored value, with no glide; the delay times follow the knobs on the
// next block.
void KwFxNode_Haas::setCurParamState (std::array<float, 5> knobState, std::array<float, 4>)
{
    outputGain.setCurrentAndTargetValue (std::pow (10.0f, 12.0f * knobState[2] / 20.0f));
}
