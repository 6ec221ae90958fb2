#include "KwFxNode_MTapDelay.h"

using namespace kw::fxnode;

float KwFxNode_MTapDelay::spacingFactor (float u) noexcept
{
    // For example, u = 1 gives 0.25 + 0.65 = 0.9, and u = 0.5 gives 0.25 + 0.65·0.385 ≈ 0.50.
    return 0.25f + 0.65f * std::pow (u, 1.378f);
}

float KwFxNode_MTapDelay::feedbackGainFor (float position) noexcept
{
    // Position 1 gives 1.05 and position 0.5 gives 0.97·0.536 + 0.08 ≈ 0.60. The gain passes 1
    // above about position 0.94.
    return 0.97f * std::pow (position, 0.9f) + 0.08f;
}

void KwFxNode_MTapDelay::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    prepareDelayLoop (*this, writeGain, feedback, hpPosition, lpPosition, 300.0f, 18000.0f, 160.0f);
    prepareRamp (button3, spec.sampleRate, 0.0005);
    prepareRamp (spacing, spec.sampleRate, 0.05);

    // Every time read is at most 1 s, so 1 s lines keep every read inside.
    for (auto& line : lines)
    {
        line.sampleRate = juce::jmax ((float) spec.sampleRate, 1000.0f);
        line.makeDelayLineWithSec (1.0f);
    }
}

void KwFxNode_MTapDelay::reset()
{
    for (auto& line : lines)
        line.reset();

    // The pending cascade input belongs to the signal before the reset.
    cascadeInput = { 0.0f, 0.0f };
    // Write gain goes straight to full, with no ramp from whatever level it held before.
    writeGain.setCurrentAndTargetValue (1.0f);
    jumpLoopFilters (*this, hpPosition, lpPosition);
}

void KwFxNode_MTapDelay::processBlock (const juce::dsp::ProcessContextReplacing<float>& context,
                                       juce::dsp::AudioBlock<float>& modSignals,
                                       const ParamData& paramData,
                                       const ModActiveFlags& modActive,
                                       int numSamples)
{
    auto io = delayCallBlock (*this, context, numSamples);
    const auto n = (int) io.getNumSamples();

    // An empty block returns before any target is set, so parameter state only moves when audio is
    // processed.
    if (n == 0)
        return;
    const auto numChannels = juce::jmin ((int) io.getNumChannels(), 2);

    widthOn = paramData.button (2) > 0.5f;
    // In width mode the right time is 0.9 of the left, so a left time of 0.4 gives 0.36 on the
    // right.
    const auto widthRatio = widthOn ? 0.9f : 1.0f;

    const auto left = delayTime (paramData.knob (1), paramData.button (1) > 0.5f, tempo);
    const auto right = widthRatio * left;

    takeDelayTimes (*this, timeGlide, writeGain, leftTimeTarget, rightTimeTarget, left, right);

    button3.setTargetValue (paramData.button (3) > 0.5f ? 1.0f : 0.0f);

    // Spread is inverted: knob 2 at 0 gives u = 1, a ratio of 0.9 and nearly equal line times; at
    // 1 it gives u = 0 and a ratio of 0.25.
    auto u = 1.0f - paramData.knob (2);

    if (modActive[1])
        u = juce::jlimit (0.000001f, 0.9999f, 1.0f - (paramData.knob (2) + blockMax (modSignals.getChannelPointer (1), n)));

    spacing.setTargetValue (spacingFactor (u));

    feedback.setTargetValue (modulatedKnob (paramData.knob (3), modActive[2], modSignals.getChannelPointer (2), n,
                                            0.0001f, 0.999999f, 0.0001f, 0.999999f));

    const auto position = modActive[3] ? juce::jlimit (0.0001f, 0.9999f, paramData.knob (4) + blockMax (modSignals.getChannelPointer (3), n))
                                       : paramData.knob (4);
    setLoopFilterTargets (hpPosition, lpPosition, position, paramData.button (4) > 0.5f);
    advanceLoopFilters (*this, hpPosition, lpPosition);
    // Both calls see firstBlock before it is cleared, so only the first block after construction
    // hands them true.
    kw::fxnode::startAtTargetOnFirstBlock (feedback, firstBlock);
    kw::fxnode::startAtTargetOnFirstBlock (spacing, firstBlock);
    firstBlock = false;

    // The input is processed at a quarter of its level and the taps are raised by 4.1 at the end,
    // so the saturator works on the scaled signal.
    io.multiplyBy (0.25f);
    const auto g = nextWriteGain (writeGain);
    // Write gain and feedback gain are taken once per block; only spacing and the times change per
    // sample.
    const auto feedbackGain = feedbackGainFor (feedback.getNextValue());

    auto* leftTimes = smootherBlock.getChannelPointer (0);
    auto* rightTimes = smootherBlock.getChannelPointer (1);

    if (modActive[0])
    {
        // Right must be built from the modulation before left is added in place, or the right time
        // would carry the left time too. Both sides receive the same modulation offset from
        // channel 0.
        juce::FloatVectorOperations::copy (leftTimes, modSignals.getChannelPointer (0), n);
        squareWithBlockSign (leftTimes, n);
        juce::FloatVectorOperations::add (rightTimes, leftTimes, right, n);
        juce::FloatVectorOperations::add (leftTimes, left, n);
        juce::FloatVectorOperations::clip (leftTimes, leftTimes, minDelayTime, maxModulatedDelayTime, n);
        juce::FloatVectorOperations::clip (rightTimes, rightTimes, minDelayTime, maxModulatedDelayTime, n);
    }
    else
    {
        juce::FloatVectorOperations::fill (leftTimes, left, n);
        juce::FloatVectorOperations::fill (rightTimes, right, n);
    }

    auto times = smootherBlock.getSubBlock (0, (size_t) n);
    // Both channels' target times are glided in place, sample by sample.
    timeGlide.process (*smoother, times, n);

    kw::kwdsp::OnePoleBlock<float> hp (*hpFilter), lp (*lpFilter);
    // Crossed feedback needs a second channel, so mono stays uncrossed even in width mode.
    const bool crossed = widthOn && numChannels > 1;

    for (int i = 0; i < n; ++i)
    {
        const auto s = spacing.getNextValue();
        const auto s2 = s * s;
        const auto s3 = s2 * s;
        float in[2] {};
        float fed[2] {};

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto c = (size_t) ch;
            auto* sample = io.getChannelPointer (c) + i;
            const auto t = smootherBlock.getChannelPointer (c)[i];
            in[c] = *sample;

            // Chaining read-then-write makes tap k arrive after the sum of the first k times. For
            // t = 1 and s = 0.5, y1 comes after 0.125, y2 after 0.375, y3 after 0.875 and y4 after
            // 1.875.
            const auto y1 = lines[0].read (ch, s3 * t);
            lines[0].write (ch, cascadeInput[c]);
            const auto y2 = lines[1].read (ch, s2 * t);
            lines[1].write (ch, y1);
            const auto y3 = lines[2].read (ch, s * t);
            lines[2].write (ch, y2);
            const auto y4 = lines[3].read (ch, t);
            lines[3].write (ch, y3);

            *sample = 0.91f * (0.85f * y1 + 0.9f * y2 + 0.95f * y3);
            fed[c] = y4 * feedbackGain * g;
        }

        // A second pass is needed because crossed feedback uses the other channel's fed value,
        // which exists only after the first loop has run for both channels.
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto c = (size_t) ch;
            // In width mode each side takes most of the other's feedback and a little of its own, inverted.
            const auto sum = crossed ? in[c] + 0.78f * fed[1 - c] - 0.33f * fed[c] : in[c] + fed[c];
            auto x = feedbackSaturator (sum * g);
            x = hp.highPass (ch, x);
            cascadeInput[c] = lp.lowPass (ch, x);
        }
    }

    // The filter states were worked on in local copies and are written back here.
    hp.store (*hpFilter);
    lp.store (*lpFilter);
    hpFilter->snapToZero();
    lpFilter->snapToZero();

    io.multiplyBy (4.1f);
}

void KwFxNode_MTapDelay::setCurParamState (std::array<float, 5> knobState, std::array<float, 4> buttonState)
{
    // knobState and buttonState are zero-based, so index 3 is knob 4 (cutoff) and button 4
    // (high-pass mode).
    setLoopFilterTargets (hpPosition, lpPosition, knobState[3], buttonState[3] > 0.5f);
    jumpLoopFilters (*this, hpPosition, lpPosition);
}
