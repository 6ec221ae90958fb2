#include "KwFxNode_RevDelay.h"

#include "dsp/KwFeedbackDelayStage.h"
#include "KwFxNode_SimpleDelay.h"

using namespace kw::fxnode;

KwFxNode_RevDelay::KwFxNode_RevDelay()
{
    for (int k = 0; k < windowLength - 1; ++k)
        reverseWindow[(size_t) k] = std::abs (std::sin ((float) k * juce::MathConstants<float>::pi / 1023.0f));

    reverseWindow[windowLength - 1] = 0.0f;
}

KwFxNode_RevDelay::~KwFxNode_RevDelay()
{
    reverseData.free();
}

float KwFxNode_RevDelay::feedbackGainFor (float position) noexcept
{
    return 1.05f * std::pow (position, 0.8f);
}

void KwFxNode_RevDelay::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    prepareDelayLoop (*this, writeGain, feedback, hpPosition, lpPosition, 200.0f, 18000.0f, 40.0f);

    createDelayRing (*this, (int) (spec.sampleRate * (double) longestTime) + 3);

    // A segment is as long as its channel's time, up to 1.3 s on the right, and is read up to
    // and including its last position; the spare samples keep the reads clear of the end.
    reverseLength = (int) (spec.sampleRate * (double) longestTime) + 5000;
    reverseData.allocate ((size_t) reverseLength * 2, true);
    reverseBuffer = { reverseData.get(), reverseData.get() + reverseLength };

    prepareRamp (crossFeedback, spec.sampleRate, 0.0005);
    // The window fade moves once per sample: 10 ms.
    prepareRamp (windowFade, spec.sampleRate, 0.01);

    for (auto& r : reads)
        r.lastTime = -1.0f;

    position = { 0, 0 };
}

void KwFxNode_RevDelay::reset()
{
    resetDelayLoop (*this, writeGain, hpPosition, lpPosition);
    position = { 0, 0 };

    // The segments read backwards hold the signal before as much as the line does.
    if (reverseData != nullptr)
        juce::FloatVectorOperations::clear (reverseData.get(), reverseLength * 2);
}

void KwFxNode_RevDelay::takeSegmentLength (int channel) noexcept
{
    const auto length = std::floor ((double) segmentTime[(size_t) channel] * spec.sampleRate);
    // Every time a knob can ask for fits the buffer; the limit only guards the reads.
    segmentLength[(size_t) channel] = juce::jlimit (1, reverseLength - 1, (int) juce::jmin (length, (double) reverseLength));
    segmentInverse[(size_t) channel] = 1.0f / (float) segmentLength[(size_t) channel];
}

void KwFxNode_RevDelay::processBlock (const juce::dsp::ProcessContextReplacing<float>& context,
                                      juce::dsp::AudioBlock<float>& modSignals,
                                      const ParamData& paramData,
                                      const ModActiveFlags& modActive,
                                      int numSamples)
{
    auto io = delayCallBlock (*this, context, numSamples);
    const auto n = (int) io.getNumSamples();

    if (n == 0)
        return;

    // Modulation of the offset gives the right channel its own time but not its own segments.
    offsetActive = paramData.knob (2) != 0.5f;
    nodeFlag = offsetActive;

    const auto left = delayTime (paramData.knob (1), paramData.button (1) != 0.0f, tempo);
    const auto right = KwFxNode_SimpleDelay::offsetRatio (paramData.knob (2)) * left;

    takeDelayTimes (*this, timeGlide, writeGain, leftTimeTarget, rightTimeTarget, left, right);

    if (firstBlock)
    {
        segmentTime = { left, right };
        takeSegmentLength (0);
        takeSegmentLength (1);
    }

    crossFeedback.setTargetValue (paramData.button (3));
    feedback.setTargetValue (modulatedKnob (paramData.knob (3), modActive[2], modSignals.getChannelPointer (2), n,
                                            0.0001f, 0.999999f, 0.01f, 1.0f));

    auto filterPosition = paramData.knob (4);

    if (modActive[3])
        filterPosition = (filterPosition + blockMax (modSignals.getChannelPointer (3), n)) * 0.99979997f + 0.0001f;

    setLoopFilterTargets (hpPosition, lpPosition, filterPosition, paramData.button (4) != 0.0f);
    advanceLoopFilters (*this, hpPosition, lpPosition);
    kw::fxnode::startAtTargetOnFirstBlock (feedback, firstBlock);
    kw::fxnode::startAtTargetOnFirstBlock (crossFeedback, firstBlock);
    firstBlock = false;

    io.multiplyBy (0.25f);
    const auto g = nextWriteGain (writeGain);
    const auto feedbackGain = feedbackGainFor (feedback.getNextValue());

    // Per-sample time targets: channel 0 left, channel 1 right.
    auto* leftTimes = smootherBlock.getChannelPointer (0);
    auto* rightTimes = smootherBlock.getChannelPointer (1);

    if (modActive[1])
    {
        // Unlike the simple delay: the offset modulation is not squared.
        juce::FloatVectorOperations::multiply (rightTimes, modSignals.getChannelPointer (1), 0.3f, n);
        juce::FloatVectorOperations::add (rightTimes, right, n);
        juce::FloatVectorOperations::clip (rightTimes, rightTimes, minDelayTime, maxDelayTime, n);
        nodeFlag = true;
    }
    else
    {
        juce::FloatVectorOperations::fill (rightTimes, right, n);
    }

    if (modActive[0])
    {
        juce::FloatVectorOperations::copy (leftTimes, modSignals.getChannelPointer (0), n);
        squareWithBlockSign (leftTimes, n);
        juce::FloatVectorOperations::add (rightTimes, leftTimes, n);
        juce::FloatVectorOperations::add (leftTimes, left, n);
        juce::FloatVectorOperations::clip (leftTimes, leftTimes, 0.05f, maxDelayTime, n);
        juce::FloatVectorOperations::clip (rightTimes, rightTimes, 0.05f, maxDelayTime, n);
    }
    else
    {
        juce::FloatVectorOperations::fill (leftTimes, left, n);
    }

    auto times = smootherBlock.getSubBlock (0, (size_t) n);
    timeGlide.process (*smoother, times, n);

    const auto cross = crossFeedback.getNextValue();

    reverseSegments (io, n);
    processSimpleDelay (io, n, feedbackGain, cross, g);

    io.multiplyBy (4.15f);
}

void KwFxNode_RevDelay::reverseSegments (juce::dsp::AudioBlock<float>& io, int numSamples) noexcept
{
    const auto numChannels = juce::jmin ((int) io.getNumChannels(), 2);
    const std::array<float, 2> timeTargets { leftTimeTarget, rightTimeTarget };

    for (int i = 0; i < numSamples; ++i)
    {
        const auto fade = windowFade.getNextValue();

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto c = (size_t) ch;

            if (timeTargets[c] != segmentTime[c] && ! segmentLatch)
            {
                segmentTime[c] = juce::jmax (timeTargets[c], 0.01f);
                segmentLatch = true;
                windowFade.setTargetValue (0.0f);
            }

            // Without an offset both channels follow channel 0's segments.
            const auto s = offsetActive ? c : 0;

            if (position[s] >= segmentLength[s])
                position[c] = 0;

            // Below the buffer length by construction; the limit makes that local.
            const auto p = juce::jmin (position[s], reverseLength - 1);
            auto* buffer = reverseBuffer[c];
            auto* sample = io.getChannelPointer (c) + i;
            buffer[p] = *sample;

            const auto w = (float) p * segmentInverse[s] * 2046.0f;
            const auto wFloor = std::floor (w);
            const auto k = (size_t) juce::jlimit (0, windowLength - 2, (int) juce::jmin (wFloor, 4096.0f));
            const auto phi = w - wFloor;
            const auto gain = ((1.0f - phi) * reverseWindow[k] + phi * reverseWindow[k + 1]) * fade;

            if (segmentLatch && gain < 0.006f)
            {
                takeSegmentLength (0);
                takeSegmentLength (1);
                windowFade.setTargetValue (1.0f);
                segmentLatch = false;
            }

            *sample = gain * buffer[juce::jmax (segmentLength[s] - p, 0)];
        }

        // A counter that is not in use keeps counting until it is needed again, and is then
        // reset as soon as it is found past its segment; holding it at the buffer length
        // keeps that so without letting it grow without bound.
        for (auto& counter : position)
            counter = juce::jmin (counter + 1, reverseLength);
    }
}

void KwFxNode_RevDelay::processSimpleDelay (juce::dsp::AudioBlock<float>& io, int numSamples, float feedbackGain, float cross,
                                            float lineGain) noexcept
{
    processFeedbackDelayStage (*this, reads, io, numSamples, nodeFlag, feedbackGain, cross, lineGain);
}

void KwFxNode_RevDelay::setCurParamState (std::array<float, 5> knobState, std::array<float, 4> buttonState)
{
    setLoopFilterTargets (hpPosition, lpPosition, knobState[3], buttonState[3] != 0.0f);
    jumpLoopFilters (*this, hpPosition, lpPosition);
}
