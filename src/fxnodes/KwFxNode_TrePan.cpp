#include "KwFxNode_TrePan.h"

namespace
{
// Per division: the length of its straight note value in bars and the rate factor
// (1 straight, 0.666667 dotted, 1.5 triplet).
struct Division
{
    float bars;
    float factor;
};

constexpr float dotted = 0.666667f;
constexpr float triplet = 1.5f;

constexpr Division divisions[KwFxNode_TrePan::numDivisions] = {
    { 16.0f, 1.0f },          // 16/1
    { 8.0f, 1.0f },           // 8/1
    { 4.0f, 1.0f },           // 4/1
    { 2.0f, dotted },         // 2/1D
    { 4.0f, triplet },        // 4/1T
    { 2.0f, 1.0f },           // 2/1
    { 1.0f, dotted },         // 1/1D
    { 2.0f, triplet },        // 2/1T
    { 1.0f, 1.0f },           // 1/1
    { 0.5f, dotted },         // 1/2D
    { 1.0f, triplet },        // 1/1T
    { 0.5f, 1.0f },           // 1/2
    { 0.25f, dotted },        // 1/4D
    { 0.5f, triplet },        // 1/2T
    { 0.25f, 1.0f },          // 1/4
    { 0.125f, dotted },       // 1/8D
    { 0.25f, triplet },       // 1/4T
    { 0.125f, 1.0f },         // 1/8
    { 0.0625f, dotted },      // 1/16D
    { 0.125f, triplet },      // 1/8T
    { 0.0625f, 1.0f },        // 1/16
    { 0.03125f, dotted },     // 1/32D
    { 0.0625f, triplet },     // 1/16T
    { 0.03125f, 1.0f },       // 1/32
    { 0.015625f, dotted },    // 1/64D
    { 0.03125f, triplet },    // 1/32T
    { 0.015625f, 1.0f },      // 1/64
};
} // namespace

KwFxNode_TrePan::KwFxNode_TrePan()
{
    // "Sin": a raised cosine with a little of the second harmonic, 0 and 1 at its ends.
    shapeTables[0].initialise (
        [] (float p)
        {
            const auto w = juce::MathConstants<float>::twoPi * p;
            return 0.46f - 0.5f * std::cos (w) + 0.04f * std::cos (2.0f * w);
        },
        128);

    // "Tri": a squared triangle.
    shapeTables[1].initialise (
        [] (float p)
        {
            const auto tri = 1.0f - 2.0f * std::abs (p - 0.5f);
            return juce::jlimit (0.000001f, 0.999999f, tri * tri);
        },
        128);
}

KwFxNode_TrePan::~KwFxNode_TrePan() = default;

float KwFxNode_TrePan::syncedRate (int division, float bpm) noexcept
{
    if (division < 0 || division >= numDivisions)
        return 0.0f;

    const auto barSeconds = 240.0f / bpm;
    return divisions[division].factor / (divisions[division].bars * barSeconds);
}

float KwFxNode_TrePan::freeRate (float x) noexcept
{
    return std::exp (7.6009026f * x - 4.6051702f);
}

float KwFxNode_TrePan::usableTempo (float bpm) noexcept
{
    // Same rule as the tempo handed to the phasor: at least 10, and 120 when there is none.
    if (! (bpm > 0.0f) || ! std::isfinite (bpm))
        return 120.0f;

    return juce::jmax (bpm, 10.0f);
}

void KwFxNode_TrePan::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    createSmoother (spec, 0.1f);
    createOnePole (spec);
    createPhasor (spec);

    kw::fxnode::prepareRamp (rateRamp, spec.sampleRate, 0.001);
    kw::fxnode::prepareRamp (widthRamp, spec.sampleRate, 0.0006);
    kw::fxnode::prepareRamp (hpRamp, spec.sampleRate, 0.0005);
    kw::fxnode::prepareRamp (lpRamp, spec.sampleRate, 0.0005);

    hpFreqMin = 25.0f;
    hpFreqMax = 1000.0f;
    lpFreqMin = 100.0f;
    lpFreqMax = juce::jmax (100.0f, juce::jmin (18000.0f, 0.5f * (float) spec.sampleRate));
}

void KwFxNode_TrePan::reset()
{
    if (phasor != nullptr)
        phasor->phase = 0.0f;
    if (hpFilter != nullptr)
    {
        hpFilter->reset();
        lpFilter->reset();
    }
}

void KwFxNode_TrePan::alignToHost (double hostPosition, float bpm) noexcept
{
    const auto cycles = (double) phasor->getRate() * (60.0 / (double) bpm) * hostPosition;

    if (! std::isfinite (cycles) || ! std::isfinite (phasor->phase))
        return;

    const auto target = (float) (cycles - std::floor (cycles));

    // Measured around the cycle: 0.98 and 0.02 are 0.04 apart. Taken as a plain difference the
    // pull would point the wrong way whenever one of the two has just wrapped, and for an LFO
    // that sweeps its cycle the pushes and pulls cancel, so it would never lock.
    auto difference = target - phasor->phase;

    if (difference >= 0.5f)
        difference -= 1.0f;
    else if (difference < -0.5f)
        difference += 1.0f;

    const auto distance = std::abs (difference);

    if (rateModulated)
    {
        if (distance < 0.001f)
            phasor->phase = target;

        return;
    }

    if (distance < 0.01f)
    {
        phasor->phase = target;
        return;
    }

    // Pulled in by 3 % per block rather than jumped, so the swing never clicks.
    auto phase = phasor->phase + 0.03f * difference;

    if (phase < 0.0f)
        phase += 1.0f;
    else if (phase >= 1.0f)
        phase -= 1.0f;

    phasor->phase = phase;
}

void KwFxNode_TrePan::processLfoBlock (juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels,
                                       const ParamData& paramData, const kwnode::BlockControls& controls)
{
    shapeIndex = kwnode::limit (paramData.button (2), 0.0f, 1.0f) >= 1.0f ? 1 : 0;
    const auto* rateMod = controls.mod (1);
    rateModulated = rateMod != nullptr;
    syncOn = paramData.button (1) > 0.0f;
    phasor->syncOn = syncOn;

    const auto x = kwnode::blockValue (paramData.knob (1), rateMod, numSamples, 0.000001f, 0.999999f);
    const auto bpm = usableTempo (tempo);
    rateRamp.setTargetValue (syncOn ? syncedRate ((int) (x * 26.9999f), bpm) : freeRate (x));

    float rate = 0.0f;

    if (kwnode::advanceOrFirst (rateRamp, firstBlock, rate))
        phasor->setRate (juce::jmax (rate, 0.0f));

    widthRamp.setTargetValue (controls.value (2, 0.0f, 1.0f));
    hpRamp.setTargetValue (controls.value (3, 0.0f, 1.0f));
    lpRamp.setTargetValue (controls.value (4, 0.0f, 1.0f));

    kwnode::advanceToneFilters (*this, hpRamp, lpRamp);

    kw::fxnode::startAtTargetOnFirstBlock (widthRamp, firstBlock);
    firstBlock = false;
    block.multiplyBy (0.25f);

    if (syncOn && mainEngine != nullptr)
    {
        const auto hostPosition = (double) mainEngine->hostPpqPosition.load (std::memory_order_relaxed);

        // Negative while the transport is stopped.
        if (hostPosition >= 0.0 && std::isfinite (hostPosition))
            alignToHost (hostPosition, bpm);
    }

    phasor->stereoOffset.exchange (0.5f * widthRamp.getNextValue());

    phasor->process (phaseBlock, numSamples);
    const auto& shape = shapeTables[(size_t) shapeIndex];

    for (int ch = 0; ch < 2; ++ch)
        shape.apply (phaseBlock.getChannelPointer ((size_t) ch), numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::multiply (block.getChannelPointer ((size_t) ch), phaseBlock.getChannelPointer ((size_t) ch),
                                               numSamples);

    if (shapeIndex == 1)
        block.multiplyBy (1.1f);

    hpFilter->processHighPass (block, numSamples);
    lpFilter->processLowPass (block, numSamples);

    block.multiplyBy (4.18f);
}

void KwFxNode_TrePan::setCurParamState (std::array<float, 5> knobState, std::array<float, 4>)
{
    widthRamp.setCurrentAndTargetValue (knobState[1]);
    hpRamp.setCurrentAndTargetValue (knobState[2]);
    lpRamp.setCurrentAndTargetValue (knobState[3]);
}
