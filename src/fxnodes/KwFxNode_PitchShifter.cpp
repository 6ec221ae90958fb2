#include "KwFxNode_PitchShifter.h"

#include "KwFxNodeBlocks.h"

#include <cmath>

using namespace kw::fxnode;

void DelayLinUnit::makeDelayLine()
{
    if (buffer.getNumSamples() != bufferSize)
        buffer.setSize (1, bufferSize);

    buffer.clear();
    writePos = ringLength - 1;
    state = 0.0f;
}

float DelayLinUnit::writeAndRead (float x, float delay) noexcept
{
    auto* line = buffer.getWritePointer (0);
    line[writePos] = x;

    const auto whole = (int) delay;
    auto a = writePos - whole;
    if (a < 0)
        a += ringLength;
    auto b = a - 1;
    if (b < 0)
        b += ringLength;

    // One minus the fraction of the delay.
    const auto eta = std::floor (delay) - delay + 1.0f;
    float y;

    if (eta >= 1.0f)
    {
        // On a whole-sample delay the allpass would have its pole on the unit circle: any
        // state left from an earlier position would ring at half the sample rate for ever.
        // The exact read needs no state, and leaves a consistent one behind.
        y = line[a];
    }
    else
    {
        y = eta * line[a] + line[b] - eta * state;
    }

    state = y;

    if (++writePos >= ringLength)
        writePos = 0;

    return y;
}

KwFxNode_PitchShifter::KwFxNode_PitchShifter()
{
    channels[0].tap1Delay = 2516.0f;
    channels[1].tap1Delay = 12.0f;
    channels[0].tap2Delay = channels[1].tap2Delay = 2516.0f;

    for (auto& c : channels)
    {
        c.tap1Line.makeDelayLine();
        c.tap2Line.makeDelayLine();
    }
}

KwFxNode_PitchShifter::~KwFxNode_PitchShifter() = default;

void KwFxNode_PitchShifter::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    const auto fs = spec.sampleRate;

    for (auto& c : channels)
    {
        for (auto* line : { &c.tap1Line, &c.tap2Line })
        {
            line->makeDelayLine();
            line->sampleRate = (float) fs;
        }

        prepareRamp (c.rate, fs, 0.007);
    }

    prepareRamp (gainRamp, fs, 0.0006);
}

void KwFxNode_PitchShifter::reset() {}

float KwFxNode_PitchShifter::shiftRate (float knob, bool detune) noexcept
{
    const auto fine = detune ? 0.011f : 1.0f;

    if (knob < 0.5f)
        return juce::jmin (0.5f - knob, 0.5f) * fine;

    if (knob > 0.5f)
        return -4.0f * (knob - 0.5f) * fine;

    return 0.0f;
}

void KwFxNode_PitchShifter::processBlock (const juce::dsp::ProcessContextReplacing<float>& context,
                                          juce::dsp::AudioBlock<float>& modSignals,
                                          const ParamData& paramData,
                                          const ModActiveFlags& modActive,
                                          int numSamples)
{
    juce::ScopedNoDenormals noDenormals;

    auto& block = context.getOutputBlock();
    numSamples = juce::jmin (numSamples, (int) block.getNumSamples());
    const auto numChannels = juce::jmin ((int) block.getNumChannels(), 2);

    if (numSamples <= 0)
        return;

    // Knob k moved by the block maximum of its modulation, limited to [modLo, modHi] while
    // modulated.
    auto control = [&] (int k, float modLo, float modHi)
    {
        const auto index = (size_t) (k - 1);
        return modulatedKnob (paramData.knob (k), modActive[index], modSignals.getChannelPointer (index), numSamples,
                              modLo, modHi, 0.0f, 1.0f);
    };

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto knob = ch + 1;
        const auto v = control (knob, 0.0001f, 0.9999f);
        auto& c = channels[ch];
        c.rate.setTargetValue (shiftRate (v, paramData.button (knob) > 0.5f));

        if (v == 0.5f)
            c.tap1Delay = centreDelay;
    }

    const auto gainPos = control (3, 0.0001f, 0.9999f);
    gainRamp.setTargetValue (juce::Decibels::decibelsToGain (12.0f * gainPos));

    auto wet = block.getSubBlock (0, (size_t) numSamples);
    wet.multiplyBy (0.25f);

    for (int i = 0; i < numSamples; ++i)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& c = channels[ch];
            auto* data = wet.getChannelPointer ((size_t) ch);
            const auto x = data[i];

            auto d1 = c.tap1Delay + c.rate.getNextValue();
            while (d1 > maxDelay)
                d1 -= (float) wrapSpan;
            while (d1 < minDelay)
                d1 += (float) wrapSpan;

            auto d2 = d1 + (float) halfOffset;
            while (d2 > maxDelay)
                d2 -= (float) wrapSpan;
            while (d2 < minDelay)
                d2 += (float) wrapSpan;

            c.tap1Delay = d1;
            c.tap2Delay = d2;

            // ln 2: the weight settles within a few samples of each position.
            c.weight += (std::abs (d1 - centreDelay) / centreDelay - c.weight) * 0.693147f;

            const auto y1 = c.tap1Line.writeAndRead (x, d1);
            const auto y2 = c.tap2Line.writeAndRead (x, d2);
            data[i] = (1.0f - c.weight) * y1 + c.weight * y2;
        }
    }

    wet.multiplyBy (4.0f);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto gain = gainRamp.getNextValue();

        for (int ch = 0; ch < numChannels; ++ch)
            wet.getChannelPointer ((size_t) ch)[i] *= gain;
    }
}

void KwFxNode_PitchShifter::setCurParamState (std::array<float, 5>, std::array<float, 4>) {}
