/*
 * Drives the signal through a fixed waveshaper, then the tone filters and an output level. The
 * input gain law depends on whether knob 1 is modulated. The gain ramp is read once per block, so
 * the gain stays constant within a block. The level ramp is applied sample by sample.
 */
#include "KwFxNode_Clipper.h"

#include "dsp/KwFxNodeBlocks.h"

#include <cmath>

using namespace kw::fxnode;

KwFxNode_Clipper::KwFxNode_Clipper() = default;
KwFxNode_Clipper::~KwFxNode_Clipper() = default;

void KwFxNode_Clipper::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    const auto fs = spec.sampleRate;

    prepareToneFilters (*this, 60.0f, 19000.0f, 18000.0f);

    prepareRamp (gainRamp, fs, 0.0005);
    prepareRamp (lpPosRamp, fs, 0.0005);
    prepareRamp (hpPosRamp, fs, 0.0005);
    prepareRamp (levelRamp, fs, 0.001);
}

void KwFxNode_Clipper::reset()
{
    // The tone filters hold the signal before as the clipper does not.
    if (hpFilter != nullptr)
        hpFilter->reset();
    if (lpFilter != nullptr)
        lpFilter->reset();
}

// The result is odd in m and 0 at m = 0, because every term is odd in m.
float KwFxNode_Clipper::shape (float m) noexcept
{
    // Past |m| = 1000 the curve sits on its limit for good (the quadratic term of the
    // arctangent form dominates), while the rational forms below would soon overflow into
    // inf / inf. Holding m there keeps the result the same and finite.
    m = juce::jlimit (-1000.0f, 1000.0f, m);

    constexpr auto pi = juce::MathConstants<float>::pi;
    using Fast = juce::dsp::FastMathApproximations;

    const auto fastAtan = [] (double u)
    {
        const auto absU = std::abs (u);
        return juce::MathConstants<double>::pi / 4.0 * u - u * (absU - 1.0) * (0.2447 + 0.0663 * absU);
    };

    // The weight is 1.5 at m = 0 and about 0.027 at m = 1. Near zero the 8 pi sine dominates;
    // farther out the arctangent takes over.
    const auto w = 1.5f * Fast::exp (-4.0f * m * m);
    const auto y = 0.4f * Fast::sin (9.0f * pi * m)
                   + 0.42f * ((1.0f - w) * (float) fastAtan (3.0 * (double) m) + w * Fast::sin (8.0f * pi * m));

    // The sine terms can push the sum past 1, so the result is clamped.
    return juce::jlimit (-1.0f, 1.0f, y);
}

void KwFxNode_Clipper::processWholeBlock (juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels,
                                          const ParamData& paramData, const ModActiveFlags& modActive,
                                          const juce::dsp::AudioBlock<float>&, const KnobControls& control)
{
    // Example knob values: 0 gives e^-3.507, about 0.030, and 1 gives e^-0.001, about 0.999.
    if (! modActive[0])
    {
        // 0.03 (about -30.5 dB) to 0.999
        gainRamp.setTargetValue (std::exp (3.5055575f * paramData.knob (1) - 3.5065579f));
    }
    else
    {
        // 0.1 (-20 dB) to 0.999
        const auto v = control (1, 0.0001f, 0.999999f);
        gainRamp.setTargetValue (std::exp (2.3015847f * v - 2.3025851f));
    }

    hpPosRamp.setTargetValue (control (2, 0.0f, 1.0f));
    lpPosRamp.setTargetValue (control (3, 0.0f, 1.0f));

    const auto levelPos = control (4, 0.0001f, 0.999999f);
    // Example: position 0.5 gives -6 dB, a gain of about 0.50.
    levelRamp.setTargetValue (juce::Decibels::decibelsToGain (12.0f * levelPos - 12.0f));

    advanceLoopFilters (*this, hpPosRamp, lpPosRamp);
    // Only the gain ramp jumps to its target on the first block.
    kw::fxnode::startAtTargetOnFirstBlock (gainRamp, firstBlock);
    firstBlock = false;

    const auto gain = gainRamp.getNextValue();
    auto wet = block.getSubBlock (0, (size_t) numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* data = wet.getChannelPointer ((size_t) ch);

        for (int i = 0; i < numSamples; ++i)
            data[i] = shape (gain * data[i]);
    }

    hpFilter->processHighPass (wet, numSamples);
    lpFilter->processLowPass (wet, numSamples);

    applyRampPerSample (levelRamp, wet, numChannels, numSamples);
}

// Does nothing, so each ramp keeps its current value and target.
void KwFxNode_Clipper::setCurParamState (std::array<float, 5>, std::array<float, 4>) {}
