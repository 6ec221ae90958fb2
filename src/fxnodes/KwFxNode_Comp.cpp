/*
 * Peak compressor that works one whole block at a time. Each block it turns the knobs into a
 * threshold, attack and release coefficients and a make-up target, recomputing a knob's value only
 * while its ramp is still moving or on the first block. A single detector per sample, taken from
 * both channels, feeds an envelope that sets a target gain above threshold. That gain is smoothed
 * by attack or release and applied equally to both channels. Envelope and smoothed gain carry
 * across blocks; prepare must run before processing because coefficient() reads spec.sampleRate.
 */
#include "KwFxNode_Comp.h"

#include "dsp/KwFxNodeBlocks.h"

#include <cmath>

using namespace kw::fxnode;

KwFxNode_Comp::KwFxNode_Comp() = default;
KwFxNode_Comp::~KwFxNode_Comp() = default;

void KwFxNode_Comp::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    prepareDynamics (*this, thresholdRamp, makeUpRamp, attackRamp, releaseRamp);
    // Runs after the ramps are set up so that a re-prepare also starts with no reduction held.
    reset();
}

void KwFxNode_Comp::reset()
{
    // The gain reduction belongs to the signal before as much as the detector does: kept, a clean
    // start would come in at the old reduction and recover at the release's pace.
    envelope = 0.0f;
    // unityTarget is 1, so the first sample after a reset meets no reduction.
    smoothedGain = unityTarget;
}

float KwFxNode_Comp::thresholdDb (float position) noexcept
{
    // The 0.7 power spreads the knob unevenly: position 0.5 gives 0.5^0.7 = 0.616, so 66 * 0.616 -
    // 60 = about -19.4 dB.
    return 66.0f * std::pow (position, 0.7f) - 60.0f;
}

float KwFxNode_Comp::attackSeconds (float position) noexcept
{
    // 0.5 ms when lawE gives 0, 100 ms when it gives 1.
    return (0.5f + 99.5f * lawE (position)) * 0.001f;
}

float KwFxNode_Comp::releaseSeconds (float position) noexcept
{
    // 8 ms when lawE gives 0, 1000 ms when it gives 1.
    return (8.0f + 992.0f * lawE (position)) * 0.001f;
}

float KwFxNode_Comp::coefficient (float seconds) const noexcept
{
    // ln 0.367 = -1.00239: a one-pole move by this coefficient covers 1 - 0.367 of the
    // distance in the given time.
    return fastExp ((float) (-1.0023934841156006 / ((double) seconds * spec.sampleRate)));
}

void KwFxNode_Comp::processWholeBlock (juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels,
                                       const ParamData& paramData, const ModActiveFlags&,
                                       const juce::dsp::AudioBlock<float>&, const KnobControls& control)
{
    thresholdRamp.setTargetValue (control (1, 0.0f, 1.0f));

    // The ramp advances only one step per block here. Once it settles, threshold keeps the last
    // value it was computed from.
    kw::fxnode::startAtTargetOnFirstBlock (thresholdRamp, firstBlock);
    if (thresholdRamp.isSmoothing() || firstBlock)
        threshold = juce::Decibels::decibelsToGain (thresholdDb (thresholdRamp.getNextValue()));

    // The exponent is 1/ratio - 1, so 4:1 gives -0.75 and 16:1 gives -0.9375.
    ratio = paramData.button (1) > 0.0f ? 16.0f : 4.0f;
    invRatio = 1.0f / ratio;
    exponent = invRatio - 1.0f;

    // A power per block is much of a small block's cost; the factor moves only with its inputs.
    if (threshold != factorThreshold || invRatio != factorInvRatio)
    {
        factorThreshold = threshold;
        factorInvRatio = invRatio;
        // Gain above threshold is (e/T)^exponent = e^exponent * T^(1 - 1/R), and this holds the T
        // part. For T = 0.1 at 4:1 the factor is 0.1^0.75 = 0.178, so e = 1 comes out at 0.178.
        // The NaN starting values compare unequal to everything, which forces the first
        // computation.
        thresholdFactor = std::pow (threshold, 1.0f - invRatio);
    }

    attackRamp.setTargetValue (control (2, 0.00001f, 0.999999f));

    kw::fxnode::startAtTargetOnFirstBlock (attackRamp, firstBlock);
    if (attackRamp.isSmoothing() || firstBlock)
        attackCoef = coefficient (attackSeconds (attackRamp.getNextValue()));

    releaseRamp.setTargetValue (control (3, 0.0001f, 0.99999f));

    kw::fxnode::startAtTargetOnFirstBlock (releaseRamp, firstBlock);
    if (releaseRamp.isSmoothing() || firstBlock)
    {
        const auto release = releaseSeconds (releaseRamp.getNextValue());
        releaseCoef = coefficient (release);
        // A quarter of the release time; only the detector envelope's fall uses it.
        fastReleaseCoef = coefficient (release / 4.0f);
    }

    const auto makeUpPos = control (4, 0.0f, 1.0f);
    // makeUpPosition starts as NaN, so the first block always sets a target. After that, the
    // dB-to-gain conversion runs only when the knob moves. Example: position 1 gives +12 dB, a
    // gain of about 3.98.
    if (makeUpPos != makeUpPosition)
    {
        makeUpPosition = makeUpPos;
        makeUpRamp.setTargetValue (juce::Decibels::decibelsToGain (12.0f * makeUpPos));
    }

    // Cleared only after all three ramps have had their first-block start.
    firstBlock = false;

    auto wet = block.getSubBlock (0, (size_t) numSamples);
    auto* left = wet.getChannelPointer (0);
    auto* right = numChannels > 1 ? wet.getChannelPointer (1) : nullptr;
    // Channel 0 of smootherBlock is scratch space for the detector signal that the loop reads.
    auto* detector = smootherBlock.getChannelPointer (0);

    largerSampleMagnitude (detector, left, right, numSamples);

    auto e = envelope;
    auto g = smoothedGain;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto d = detector[i];
        // The envelope jumps straight up to a louder detector value. Otherwise it falls toward the
        // detector value at the fast release rate.
        e = e > d ? d + (e - d) * fastReleaseCoef : d;

        const auto target = e > threshold ? std::pow (e, exponent) * thresholdFactor : unityTarget;
        // A target below the current gain means more reduction, so the attack coefficient applies;
        // otherwise the release coefficient does.
        const auto k = target < g ? attackCoef : releaseCoef;
        g = target + (g - target) * k;

        left[i] *= g;
        if (right != nullptr)
            right[i] *= g;
    }

    // Values this small are stored as exact zero so the held envelope does not linger near the
    // bottom of the float range.
    envelope = std::abs (e) <= 1.0e-8f ? 0.0f : e;
    smoothedGain = g;

    // Make-up gain is applied after reduction, ramped per sample over both channels.
    applyRampPerSample (makeUpRamp, wet, numChannels, numSamples);
}

// Knob state is ignored; every value comes from the controls in each block.
void KwFxNode_Comp::setCurParamState (std::array<float, 5>, std::array<float, 4>) {}
