/*
 * Transient shaper that works one whole block at a time. Knob 1 moves the attack coefficients of
 * followers 0 and 1, and knob 2 moves the decay coefficients of followers 2 and 3. The other
 * coefficients stay fixed. Each setter recomputes coefficients only while its ramp moves or its
 * target differs from the value last applied. Per sample, the four followers track the rectified
 * sum of the channels, and their differences add a scaled, smoothed copy of the input. Make-up
 * gain from knob 3 follows.
 */
#include "KwFxNode_EnvShape.h"

#include "dsp/KwFxNodeBlocks.h"

#include <cmath>

using namespace kw::fxnode;

KwFxNode_EnvShape::KwFxNode_EnvShape() = default;
KwFxNode_EnvShape::~KwFxNode_EnvShape() = default;

void KwFxNode_EnvShape::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    const auto fs = spec.sampleRate;

    prepareRamp (gainRamp, fs, 0.001);
    prepareRamp (attackRamp, fs, 0.0001);
    prepareRamp (sustainRamp, fs, 0.0001);

    // These coefficients stay fixed: the fast pair's decay and the slow pair's attack. The knobs
    // only ever move the other half.
    decayCoef[0] = decayCoef[1] = 0.9996019f;
    attackCoef[2] = attackCoef[3] = 0.0398107f;
    newWeight = 0.982f;
    oldWeight = 0.018f;

    // Clears followers and smoothed copies so a re-prepare starts silent.
    reset();
}

void KwFxNode_EnvShape::reset()
{
    for (auto& e : env)
        e = 0.0f;

    smoothed[0] = smoothed[1] = 0.0f;
}

void KwFxNode_EnvShape::setAttackEmphasis (float a) noexcept
{
    // Below the centre the lower half is pulled in slightly, keeping the fast follower's
    // coefficient off its extreme.
    const auto p = a >= 0.5f ? a : 0.99f * a + 0.005f;

    if (p >= 0.5f)
    {
        attackCoef[0] = centreAttack;
        attackCoef[1] = std::pow (10.0f, 1.0f - 5.0f * p);
    }
    else
    {
        attackCoef[0] = std::pow (10.0f, 5.0f * p - 4.0f);
        attackCoef[1] = centreAttack;
    }

    appliedAttack = a;
}

void KwFxNode_EnvShape::setSustainEmphasis (float b) noexcept
{
    // At q = 0.5, follower 3 decays at 1 - 10^-4.5, matching the centre. At q = 1 it decays at 1 -
    // 10^-3.15, falling faster, so env[2] - env[3] turns positive in tails. At b = 0, follower 2
    // decays faster instead and tails are cut.
    const auto q = b >= 0.5f ? b : 0.98f * b + 0.01f;

    if (q >= 0.5f)
    {
        decayCoef[2] = centreDecay;
        decayCoef[3] = 1.0f - std::pow (10.0f, 2.7f * q - 5.85f);
    }
    else
    {
        decayCoef[2] = 1.0f - std::pow (10.0f, -2.7f * q - 3.15f);
        decayCoef[3] = centreDecay;
    }

    appliedSustain = b;
}

void KwFxNode_EnvShape::processWholeBlock (juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels,
                                           const ParamData& paramData, const ModActiveFlags& modActive,
                                           const juce::dsp::AudioBlock<float>& modSignals, const KnobControls& control)
{
    // A ramp too short to take a step (at very low sample rates) jumps to its target; the
    // coefficients follow the jump too.
    attackRamp.setTargetValue (control (1, 0.0f, 1.0f));
    startAtTargetOnFirstBlock (attackRamp, firstBlock);

    // While smoothing, the ramp takes one step per block. Once settled, coefficients are
    // recomputed only if the target moved off appliedAttack.
    if (attackRamp.isSmoothing())
        setAttackEmphasis (attackRamp.getNextValue());
    else if (attackRamp.getTargetValue() != appliedAttack)
        setAttackEmphasis (attackRamp.getTargetValue());

    sustainRamp.setTargetValue (control (2, 0.0f, 1.0f));
    startAtTargetOnFirstBlock (sustainRamp, firstBlock);
    firstBlock = false;

    if (sustainRamp.isSmoothing())
        setSustainEmphasis (sustainRamp.getNextValue());
    else if (sustainRamp.getTargetValue() != appliedSustain)
        setSustainEmphasis (sustainRamp.getTargetValue());

    float gainDb;

    if (! modActive[2])
    {
        gainDb = 12.0f * paramData.knob (3);
    }
    else
    {
        const auto v = paramData.knob (3)
                       + juce::FloatVectorOperations::findMaximum (modSignals.getChannelPointer (2), numSamples);
        // A sum under 0.00001 gives a near-0 dB gain, and anything at or above 1 is held just
        // under the full 12 dB.
        gainDb = v < 0.00001f ? 0.00012f : 12.0f * juce::jmin (v, 0.999999f);
    }

    gainRamp.setTargetValue (juce::Decibels::decibelsToGain (gainDb));

    auto wet = block.getSubBlock (0, (size_t) numSamples);
    auto* left = wet.getChannelPointer (0);
    auto* right = numChannels > 1 ? wet.getChannelPointer (1) : nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto xL = left[i];
        const auto xR = right != nullptr ? right[i] : 0.0f;

        // A light one-pole smoothing of each channel; this copy, not the raw input, is what f
        // scales.
        smoothed[0] = newWeight * xL + oldWeight * smoothed[0];
        smoothed[1] = newWeight * xR + oldWeight * smoothed[1];

        // In mono, xR is 0, so the followers see only the left channel.
        const auto r = std::abs (xL + xR);

        for (int k = 0; k < 4; ++k)
            env[k] = env[k] < r ? env[k] + (r - env[k]) * attackCoef[k] : env[k] * decayCoef[k];

        // When each pair is balanced f is 0 and the output equals the input.
        const auto f = (env[0] - env[1]) + (env[2] - env[3]);

        left[i] = xL + f * smoothed[0];
        if (right != nullptr)
            right[i] = xR + f * smoothed[1];
    }

    // Once the fastest follower has died away, all four followers and both smoothed copies are
    // zeroed together.
    if (env[0] < 1.0e-10f)
        reset();

    // Make-up gain comes last, ramped per sample.
    for (int i = 0; i < numSamples; ++i)
    {
        const auto gain = gainRamp.getNextValue();
        left[i] *= gain;
        if (right != nullptr)
            right[i] *= gain;
    }
}

// Knob state is ignored; each block reads the controls directly.
void KwFxNode_EnvShape::setCurParamState (std::array<float, 5>, std::array<float, 4>) {}
