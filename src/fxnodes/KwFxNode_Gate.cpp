/*
 * Noise gate processed one block at a time. The knob ramps take one step per block to set the
 * threshold, the attack step, and the release step with its hold length. A detector built from
 * both channels then drives a per-sample state machine whose gain multiplies every channel, and
 * make-up gain is applied last. gain, state and holdCounter carry across blocks; reset returns the
 * gate to closed at zero gain, and prepare calls reset.
 */
#include "KwFxNode_Gate.h"

#include "dsp/KwFxNodeBlocks.h"

#include <cmath>

using namespace kw::fxnode;

KwFxNode_Gate::KwFxNode_Gate() = default;
KwFxNode_Gate::~KwFxNode_Gate() = default;

void KwFxNode_Gate::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    prepareDynamics (*this, thresholdRamp, makeUpRamp, attackRamp, releaseRamp);
    // Ensures the gate starts closed at zero gain after every prepare.
    reset();
}

void KwFxNode_Gate::reset()
{
    gain = 0.0f;
    holdCounter = 0;
    state = closed;
}

// 60·p^0.7 − 60: p = 0 gives −60 dB, p = 1 gives 0 dB, and p = 0.5 gives about 60·0.616 − 60 ≈
// −23.1 dB.
float KwFxNode_Gate::thresholdDb (float position) noexcept
{
    return 60.0f * std::pow (position, 0.7f) - 60.0f;
}

float KwFxNode_Gate::attackSeconds (float position) noexcept
{
    // Milliseconds are converted to seconds by the final 0.001.
    return (0.5f + 499.5f * lawE (position)) * 0.001f;
}

float KwFxNode_Gate::releaseSeconds (float position) noexcept
{
    return (15.0f + 1485.0f * lawE (position)) * 0.001f;
}

// Gain rises linearly by attackStepSize per sample. Passing 1 clamps it, reloads the hold counter
// and opens the gate. Because the test is strict, reaching exactly 1.0 keeps the state at opening
// for one more step.
bool KwFxNode_Gate::attackStep() noexcept
{
    gain += attackStepSize;

    if (gain > 1.0f)
    {
        gain = 1.0f;
        holdCounter = holdLength;
        state = open;
        return true;
    }

    state = opening;
    return false;
}

void KwFxNode_Gate::processWholeBlock (juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels,
                                       const ParamData&, const ModActiveFlags&,
                                       const juce::dsp::AudioBlock<float>&, const KnobControls& control)
{
    const auto fs = spec.sampleRate;

    thresholdRamp.setTargetValue (control (1, 0.0f, 1.0f));

    kw::fxnode::startAtTargetOnFirstBlock (thresholdRamp, firstBlock);
    // firstBlock is still true here because it is cleared further down. The threshold is
    // recomputed only while its ramp moves, or once at the start.
    if (thresholdRamp.isSmoothing() || firstBlock)
        threshold = juce::Decibels::decibelsToGain (thresholdDb (thresholdRamp.getNextValue()));

    attackRamp.setTargetValue (control (2, 0.0f, 1.0f));

    kw::fxnode::startAtTargetOnFirstBlock (attackRamp, firstBlock);
    if (attackRamp.isSmoothing() || firstBlock)
        attackStepSize = (float) (1.0 / ((double) attackSeconds (attackRamp.getNextValue()) * fs));

    releaseRamp.setTargetValue (control (3, 0.0f, 1.0f));

    kw::fxnode::startAtTargetOnFirstBlock (releaseRamp, firstBlock);
    if (releaseRamp.isSmoothing() || firstBlock)
    {
        // The release step and the hold length come from the same sample count, so hold equals the
        // release time. At 48 kHz, 100 ms gives 4800 samples and a step of 1/4800.
        const auto releaseSamples = (double) releaseSeconds (releaseRamp.getNextValue()) * fs;
        releaseStepSize = (float) (1.0 / releaseSamples);
        holdLength = (int) std::nearbyint (releaseSamples);
    }

    const auto makeUpPos = control (4, 0.0f, 1.0f);
    // Make-up gain only gets a new target here; its ramp is applied per sample at the end.
    makeUpRamp.setTargetValue (juce::Decibels::decibelsToGain (12.0f * makeUpPos));

    firstBlock = false;

    auto wet = block.getSubBlock (0, (size_t) numSamples);
    auto* left = wet.getChannelPointer (0);
    auto* right = numChannels > 1 ? wet.getChannelPointer (1) : nullptr;
    auto* detector = smootherBlock.getChannelPointer (0);

    // The right pointer is null for mono, so the detector then follows the left channel only.
    largerSampleMagnitude (detector, left, right, numSamples);

    // Gain falls by releaseStepSize and stops at 0. The state stays closing while the unclamped
    // value is still ≥ 0, and becomes closed once it would drop below zero.
    auto releaseStep = [this]
    {
        const auto next = gain - releaseStepSize;
        gain = juce::jmax (next, 0.0f);
        state = next >= 0.0f ? closing : closed;
        return gain;
    };

    for (int i = 0; i < numSamples; ++i)
    {
        const auto above = detector[i] >= threshold;
        float m = 0.0f;

        switch (state)
        {
            case closed:
                if (above)
                    m = attackStep() ? 1.0f : gain;
                break;

            case opening:
                // Once started, the opening ramp runs to full gain whatever the signal does.
                m = attackStep() ? 1.0f : gain;
                break;

            case open:
                // Signal at or above the threshold reloads the hold. Below it the hold counts
                // down, and only when it reaches zero does the release begin.
                if (above)
                    holdCounter = holdLength;
                else if (holdCounter > 0)
                    --holdCounter;
                else
                {
                    m = releaseStep();
                    break;
                }

                m = 1.0f;
                break;

            case closing:
            default:
                // While closing, new signal restarts the attack from the current gain rather than
                // from zero.
                m = above ? (attackStep() ? 1.0f : gain) : releaseStep();
                break;
        }

        left[i] *= m;
        if (right != nullptr)
            right[i] *= m;
    }

    // Flushes a vanishing gain to exact zero so it does not linger between blocks.
    if (std::abs (gain) <= 1.0e-8f)
        gain = 0.0f;

    applyRampPerSample (makeUpRamp, wet, numChannels, numSamples);
}

void KwFxNode_Gate::setCurParamState (std::array<float, 5>, std::array<float, 4>) {}
