/*
 * State-variable filter node: each block scales the input to a quarter and glides the cutoff per
 * sample toward knob 2 plus its modulation. Every 32 samples it recomputes the prewarped
 * coefficient. Up to two channels run through a two-state trapezoidal filter whose low, band and
 * high outputs are mixed by the type knob, then scaled back by 4. The type and resonance ramps are
 * read once per block. prepare must run first, since it sets the rate reciprocals that
 * updateCoefficients uses.
 */
#include "KwFxNode_SVF.h"

namespace
{
constexpr float logMinCutoff = 3.555348f; // ln 35: the cutoff at knob 2 = 0
constexpr int coefficientInterval = 32;
} // namespace

KwFxNode_SVF::KwFxNode_SVF()
{
    // Square roots for the crossfade weights in calcFiltOutFactors, taken from this table instead
    // of computed on each update.
    sqrtTable.initialise ([] (float x) { return std::sqrt (x); }, 128);
}

KwFxNode_SVF::~KwFxNode_SVF() = default;

void KwFxNode_SVF::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    const auto sampleRate = (float) spec.sampleRate;
    invSampleRate = 1.0f / sampleRate;
    twiceSampleRate = 2.0f * sampleRate;
    halfInvSampleRate = 0.5f / sampleRate;

    kw::fxnode::prepareRamp (typeRamp, spec.sampleRate, 0.0005);
    kw::fxnode::prepareRamp (resoRamp, spec.sampleRate, 0.0005);
}

void KwFxNode_SVF::reset()
{
    // After a reset the cutoff glide restarts from the bottom of its range; only the node's first
    // block jumps straight to the knob.
    s1[0] = s1[1] = 0.0f;
    s2[0] = s2[1] = 0.0f;
    smoothedCutoff = 0.0f;
}

// Types 0, 0.5 and 1 give pure low-, band- and high-pass. Between them, neighbours are crossfaded
// by square roots so their squares sum to 1; type 0.25 gives v = 0.5 and both weights about 0.707.
// A NaN or negative type falls to low-pass.
void KwFxNode_SVF::calcFiltOutFactors (float type) noexcept
{
    const auto weight = [this] (float v) { return kwnode::limit (sqrtTable (v), 0.0f, 1.0f); };

    if (! (type > 0.0f))
    {
        lpWeight = 1.0f;
        bpWeight = 0.0f;
        hpWeight = 0.0f;
    }
    else if (type < 0.5f)
    {
        const auto v = 2.0f * type;
        lpWeight = weight (1.0f - v);
        bpWeight = weight (v);
        hpWeight = 0.0f;
    }
    else if (type == 0.5f)
    {
        lpWeight = 0.0f;
        bpWeight = 1.0f;
        hpWeight = 0.0f;
    }
    else if (type < 1.0f)
    {
        const auto v = 2.0f * (type - 0.5f);
        lpWeight = 0.0f;
        bpWeight = weight (1.0f - v);
        hpWeight = weight (v);
    }
    else
    {
        lpWeight = 0.0f;
        bpWeight = 0.0f;
        hpWeight = 1.0f;
    }
}

void KwFxNode_SVF::updateCoefficients (float cutoffControl, float type) noexcept
{
    const auto sampleRate = (float) spec.sampleRate;
    const auto maxCutoff = juce::jmin (20000.0f, 0.5f * sampleRate);
    // Maps the control exponentially from 35 Hz at 0 to maxCutoff at 1; at a 32 kHz rate the top
    // is 16000 Hz, which the next clamp lowers to 15996.8 Hz.
    auto cutoff = std::exp (logMinCutoff + cutoffControl * (std::log (maxCutoff) - logMinCutoff));
    // Where the top of the range is half the sample rate, the prewarp's tangent would reach
    // its pole and flip sign; stay a hair below.
    cutoff = juce::jmin (cutoff, 0.4999f * sampleRate);

    // twiceSampleRate times halfInvSampleRate is 1, so g is tan(pi * cutoff / sampleRate).
    g = std::tan (juce::MathConstants<float>::twoPi * cutoff * 0.5f * invSampleRate) * twiceSampleRate
        * halfInvSampleRate;
    // Resolves the filter's instantaneous feedback loop, so hp follows directly from the input and
    // both states.
    feedbackDivisor = 1.0f / (1.0f + 2.0f * damping * g + g * g);
    calcFiltOutFactors (type);
}

void KwFxNode_SVF::processBlock (const juce::dsp::ProcessContextReplacing<float>& context,
                                 juce::dsp::AudioBlock<float>& modSignals,
                                 const ParamData& paramData,
                                 const ModActiveFlags& modActive,
                                 int numSamples)
{
    auto& output = context.getOutputBlock();
    numSamples = juce::jmin (numSamples, (int) output.getNumSamples());

    if (numSamples < 1)
        return;

    auto block = output.getSubBlock (0, (size_t) numSamples);
    const auto numChannels = juce::jmin ((int) block.getNumChannels(), 2);
    const kwnode::BlockControls controls { paramData, modSignals, modActive, numSamples };

    auto* cutoffMod = kwnode::modChannel (modSignals, modActive, 2, numSamples);

    // Keeps a full-scale offset from pinning the cutoff exactly at either end.
    if (cutoffMod != nullptr)
        juce::FloatVectorOperations::multiply (cutoffMod, 0.99f, numSamples);

    // Read without the limit the other knobs get; the per-sample clamp in the loop keeps the
    // target within 0 to 1.
    cutoffKnob = paramData.knob (2);

    resoRamp.setTargetValue (controls.value (3, 0.0001f, 0.9999f));
    typeRamp.setTargetValue (controls.value (1, 0.0001f, 0.9999f));
    kw::fxnode::startAtTargetOnFirstBlock (resoRamp, firstBlock);
    kw::fxnode::startAtTargetOnFirstBlock (typeRamp, firstBlock);

    // The cutoff glides, but not up from the bottom of its range on the node's first block.
    if (firstBlock)
        smoothedCutoff = kwnode::limit (cutoffKnob + (cutoffMod != nullptr ? cutoffMod[0] : 0.0f), 0.0f, 1.0f);

    firstBlock = false;

    block.multiplyBy (0.25f);

    // Knob 3 at 0 gives a damping of 0.97, at 1 of 0.0625.
    const auto q = std::pow (resoRamp.getNextValue(), 0.43f);
    damping = juce::jmax (1.0f - (0.03f + 0.9075f * q), 0.005f);

    const auto type = kwnode::limit (typeRamp.getNextValue(), 0.0f, 1.0f);

    // A half-life of about 18 ms.
    const auto smoothing = 0.693147f / juce::jmax (0.018f * (float) spec.sampleRate, 1.0f);

    float* channels[2] = { numChannels > 0 ? block.getChannelPointer (0) : nullptr,
                           numChannels > 1 ? block.getChannelPointer (1) : nullptr };
    auto cutoff = smoothedCutoff;

    for (int i = 0; i < numSamples; ++i)
    {
        auto target = cutoffKnob;

        if (cutoffMod != nullptr)
            target += cutoffMod[i];

        cutoff += (kwnode::limit (target, 0.0f, 1.0f) - cutoff) * smoothing;

        // Coefficients follow the glide only on samples 0, 32, 64 and so on, so every block's
        // first sample refreshes them.
        if (i % coefficientInterval == 0)
            updateCoefficients (cutoff, type);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& x = channels[ch][i];
            const auto hp = (x - (2.0f * damping + g) * s1[ch] - s2[ch]) * feedbackDivisor;
            const auto bp = s1[ch] + g * hp;
            s1[ch] = bp + g * hp;
            const auto lp = s2[ch] + g * bp;
            s2[ch] = lp + g * bp;
            x = lpWeight * lp + bpWeight * bp + hpWeight * hp;
        }
    }

    smoothedCutoff = cutoff;

    // States within 1e-8 of zero become exactly zero, so a silent input settles to exact silence.
    for (auto* state : { s1, s2 })
        for (int ch = 0; ch < 2; ++ch)
            if (std::abs (state[ch]) <= 1.0e-8f)
                state[ch] = 0.0f;

    block.multiplyBy (4.0f);
}

void KwFxNode_SVF::setCurParamState (std::array<float, 5> knobState, std::array<float, 4>)
{
    // Jumps the type and resonance ramps to knobs 1 and 3 without a glide; the cutoff is read from
    // the parameters each block instead.
    typeRamp.setCurrentAndTargetValue (knobState[0]);
    resoRamp.setCurrentAndTargetValue (knobState[2]);
}
