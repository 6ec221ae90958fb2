/*
 * Runs the stereo delay a block at a time: the knobs become a left and a right time, per-sample
 * time targets are written into the slew block and glided, and the block goes through the shared
 * feedback delay stage. prepare must run first, since it sizes the ring and sets up the ramps;
 * setCurParamState jumps the loop filter to a setting, where processBlock only moves targets.
 */
#include "KwFxNode_SimpleDelay.h"

#include "dsp/KwFeedbackDelayStage.h"

using namespace kw::fxnode;

// Above centre the ratio rises as a cube, below it as a cube root, and both halves meet at 1: knob
// 0.75 gives 1 + 0.3 x 0.125 ≈ 1.04, knob 0.25 gives 0.7 + 0.3 x 0.5^0.333 ≈ 0.94.
float KwFxNode_SimpleDelay::offsetRatio (float knob) noexcept
{
    if (knob > 0.5f)
    {
        const auto x = 2.0f * knob - 1.0f;
        return 1.0f + 0.29999995f * x * x * x;
    }

    return 0.7f + 0.3f * std::pow (2.0f * knob, 0.3333f);
}

// Position 0.5 gives 1.08 x 0.5^0.8 ≈ 0.62; the gain passes 1 from about 0.91 up.
float KwFxNode_SimpleDelay::feedbackGainFor (float position) noexcept
{
    return 1.08f * std::pow (position, 0.8f);
}

void KwFxNode_SimpleDelay::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    prepareDelayLoop (*this, writeGain, feedback, hpPosition, lpPosition, 250.0f, 17000.0f, 25.0f);

    // The ring must hold the longest right time plus the interpolation partner one sample
    // further back; the float products of the time law may round up by a sample.
    createDelayRing (*this, (int) (spec.sampleRate * (double) longestTime) + 3);

    prepareRamp (crossFeedback, spec.sampleRate, 0.0005);

    for (auto& r : reads)
        r.lastTime = -1.0f;
}

void KwFxNode_SimpleDelay::reset()
{
    resetDelayLoop (*this, writeGain, hpPosition, lpPosition);
}

void KwFxNode_SimpleDelay::processBlock (const juce::dsp::ProcessContextReplacing<float>& context,
                                         juce::dsp::AudioBlock<float>& modSignals,
                                         const ParamData& paramData,
                                         const ModActiveFlags& modActive,
                                         int numSamples)
{
    auto io = delayCallBlock (*this, context, numSamples);
    const auto n = (int) io.getNumSamples();

    // An empty block leaves every ramp, glide and filter where it was.
    if (n == 0)
        return;
    const auto* timeMod = modSignals.getChannelPointer (0);
    const auto* offsetMod = modSignals.getChannelPointer (1);

    // The right channel reads its own time only while the offset knob is off centre.
    nodeFlag = paramData.knob (2) != 0.5f;

    const auto left = delayTime (paramData.knob (1), paramData.button (1) != 0.0f, tempo);
    // The right time is a multiple of the left, so it follows tempo sync too.
    const auto right = offsetRatio (paramData.knob (2)) * left;

    takeDelayTimes (*this, timeGlide, writeGain, leftTimeTarget, rightTimeTarget, left, right);

    crossFeedback.setTargetValue (paramData.button (3));
    feedback.setTargetValue (modulatedKnob (paramData.knob (3), modActive[2], modSignals.getChannelPointer (2), n,
                                            0.0001f, 0.9999f, 0.01f, 1.0f));

    const auto position = knobPlusBlockMax (paramData.knob (4), modActive[3], modSignals.getChannelPointer (3), n);
    setLoopFilterTargets (hpPosition, lpPosition, position, paramData.button (4) != 0.0f);
    advanceLoopFilters (*this, hpPosition, lpPosition);
    kw::fxnode::startAtTargetOnFirstBlock (feedback, firstBlock);
    kw::fxnode::startAtTargetOnFirstBlock (crossFeedback, firstBlock);
    firstBlock = false;

    // The stage runs on a quarter of the level, and the final multiply by 4 restores it.
    io.multiplyBy (0.25f);
    const auto g = nextWriteGain (writeGain);
    // The feedback ramp steps once per block, so one gain serves the whole block.
    const auto feedbackGain = feedbackGainFor (feedback.getNextValue());

    // Per-sample time targets in the slew block: channel 0 left, channel 1 right.
    auto* leftTimes = smootherBlock.getChannelPointer (0);
    auto* rightTimes = smootherBlock.getChannelPointer (1);

    // Offset modulation, shaped and scaled by 0.3, is added to the right time and makes the right
    // channel read its own time even with the knob centred.
    if (modActive[1])
    {
        juce::FloatVectorOperations::copy (rightTimes, offsetMod, n);
        squareWithBlockSign (rightTimes, n);
        juce::FloatVectorOperations::multiply (rightTimes, 0.3f, n);
        juce::FloatVectorOperations::add (rightTimes, right, n);
        juce::FloatVectorOperations::clip (rightTimes, rightTimes, minDelayTime, maxModulatedDelayTime, n);
        nodeFlag = true;
    }
    else
    {
        juce::FloatVectorOperations::fill (rightTimes, right, n);
    }

    if (modActive[0])
    {
        juce::FloatVectorOperations::copy (leftTimes, timeMod, n);
        squareWithBlockSign (leftTimes, n);
        // This add comes before the left time is added, so the right channel gets only the
        // modulation; in the other order the left time would be added to the right as well.
        juce::FloatVectorOperations::add (rightTimes, leftTimes, n);
        juce::FloatVectorOperations::add (leftTimes, left, n);
        juce::FloatVectorOperations::clip (leftTimes, leftTimes, minDelayTime, maxModulatedDelayTime, n);
        juce::FloatVectorOperations::clip (rightTimes, rightTimes, minDelayTime, maxModulatedDelayTime, n);
    }
    else
    {
        juce::FloatVectorOperations::fill (leftTimes, left, n);
    }

    auto times = smootherBlock.getSubBlock (0, (size_t) n);
    timeGlide.process (*smoother, times, n);

    const auto cross = crossFeedback.getNextValue();
    processFeedbackDelayStage (*this, reads, io, n, nodeFlag, feedbackGain, cross, g);

    io.multiplyBy (4.0f);
}

void KwFxNode_SimpleDelay::setCurParamState (std::array<float, 5> knobState, std::array<float, 4> buttonState)
{
    // Index 3 is knob 4 and button 4, the cutoff and high-pass mode that processBlock reads.
    setLoopFilterTargets (hpPosition, lpPosition, knobState[3], buttonState[3] != 0.0f);
    jumpLoopFilters (*this, hpPosition, lpPosition);
}
