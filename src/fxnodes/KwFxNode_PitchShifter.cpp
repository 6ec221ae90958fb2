#include "KwFxNode_PitchShifter.h"

#include "dsp/KwFxNodeBlocks.h"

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

void DelayLinUnit::clear() noexcept
{
    buffer.clear();
    state = 0.0f;
}

float DelayLinUnit::writeAndRead (float x, float delay, bool drifting) noexcept
{
    auto* line = buffer.getWritePointer (0);
    line[writePos] = x;

    auto wrapped = [] (int index)
    {
        if (index < 0)
            return index + ringLength;

        return index >= ringLength ? index - ringLength : index;
    };

    const auto whole = (int) delay;
    const auto a = wrapped (writePos - whole);
    const auto b = wrapped (a - 1);
    const auto fraction = delay - (float) whole;
    float y;

    if (fraction <= 0.0f)
    {
        // On a whole-sample delay the allpass would have its pole on the unit circle: any
        // state left from an earlier position would ring at half the sample rate for ever.
        // The exact read needs no state, and leaves a consistent one behind.
        y = line[a];
    }
    else if (drifting)
    {
        const auto eta = 1.0f - fraction;
        y = eta * line[a] + line[b] - eta * state;
    }
    else
    {
        // A tap that moves a sample or more per sample hands the allpass a sequence that is
        // no longer its input, and a fraction that may freeze next to 0, with the pole next
        // to -1: the noise comes out tens of decibels too loud. The cubic has no memory.
        const auto newer = line[wrapped (a + 1)];
        const auto x0 = line[a];
        const auto x1 = line[b];
        const auto older = line[wrapped (b - 1)];
        const auto c1 = 0.5f * (x1 - newer);
        const auto c2 = newer - 2.5f * x0 + 2.0f * x1 - 0.5f * older;
        const auto c3 = 0.5f * (older - newer) + 1.5f * (x0 - x1);
        y = ((c3 * fraction + c2) * fraction + c1) * fraction + x0;
    }

    state = y;

    if (++writePos >= ringLength)
        writePos = 0;

    return y;
}

float DelayLinUnit::readWhole (int delay) const noexcept
{
    auto index = writePos - 1 - delay;

    while (index < 0)
        index += ringLength;

    return buffer.getSample (0, index);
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

    restFadeLength = juce::jmax (1, (int) std::floor (0.01 * fs));

    prepareRamp (gainRamp, fs, 0.0006);
}

void KwFxNode_PitchShifter::reset()
{
    // The lines hold the signal before; the taps' places in them are the shifter's phases and
    // run on.
    for (auto& c : channels)
    {
        c.tap1Line.clear();
        c.tap2Line.clear();
    }
}

float KwFxNode_PitchShifter::shiftRate (float knob, bool detune) noexcept
{
    const auto fine = detune ? 0.011f : 1.0f;

    if (knob < 0.5f)
        return juce::jmin (0.5f - knob, 0.5f) * fine;

    if (knob > 0.5f)
        return -4.0f * (knob - 0.5f) * fine;

    return 0.0f;
}

void KwFxNode_PitchShifter::processWholeBlock (juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels,
                                               const ParamData& paramData, const ModActiveFlags&,
                                               const juce::dsp::AudioBlock<float>&, const KnobControls& control)
{
    juce::ScopedNoDenormals noDenormals;

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto knob = ch + 1;
        const auto v = control (knob, 0.0001f, 0.9999f);
        auto& c = channels[ch];
        c.rate.setTargetValue (shiftRate (v, paramData.button (knob) > 0.5f));

        // Tap 1 goes back to the centre through a short crossfade from wherever it was: moved
        // at once, it would step the output by as much as twice the signal's amplitude.
        if (v == 0.5f && c.tap1Delay != centreDelay && c.restFadeLeft == 0)
            c.restFadeLeft = restFadeLength;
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

            const auto rate = c.rate.getNextValue();
            auto d1 = c.tap1Delay + rate;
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

            const auto drifting = std::abs (rate) < driftingRate;
            const auto y1 = c.tap1Line.writeAndRead (x, d1, drifting);
            const auto y2 = c.tap2Line.writeAndRead (x, d2, drifting);
            auto y = (1.0f - c.weight) * y1 + c.weight * y2;

            if (c.restFadeLeft > 0)
            {
                const auto rest = c.tap1Line.readWhole ((int) centreDelay);
                y = rest + (float) c.restFadeLeft / (float) restFadeLength * (y - rest);

                if (--c.restFadeLeft == 0)
                {
                    // Faded out completely: both taps may take their rest positions now,
                    // carrying on from what they would have read there.
                    c.tap1Delay = centreDelay;
                    c.tap2Delay = centreDelay + (float) halfOffset;
                    c.weight = 0.0f;
                    c.tap1Line.restartInterpolation (rest);
                    c.tap2Line.restartInterpolation (c.tap2Line.readWhole ((int) c.tap2Delay));
                }
            }

            data[i] = y;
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
