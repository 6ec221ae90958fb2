/*
 * Sine-waveshaping overdrive that works one whole block at a time. The drive knob sets a gain g,
 * read once per block. The block is halved and scaled by s = g*pi/10, passed through shape, then
 * multiplied by 2/sin(a), where a is s held between 0.01 and pi/2. After that come the high- and
 * low-pass tone filters and the per-sample level ramp. prepare creates the filters and ramps, and
 * processWholeBlock uses hpFilter without checking it, so prepare must come first.
 */
#include "KwFxNode_Drive.h"

#include "dsp/KwFxNodeBlocks.h"

#include <cmath>

using namespace kw::fxnode;

KwFxNode_Drive::KwFxNode_Drive() = default;
KwFxNode_Drive::~KwFxNode_Drive() = default;

void KwFxNode_Drive::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    const auto fs = spec.sampleRate;

    prepareToneFilters (*this, 60.0f, 18000.0f, 5000.0f);

    prepareRamp (driveRamp, fs, 0.0005);
    prepareRamp (hpPosRamp, fs, 0.0005);
    prepareRamp (lpPosRamp, fs, 0.0005);
    prepareRamp (levelRamp, fs, 0.001);
}

void KwFxNode_Drive::reset()
{
    // The tone filters hold the signal before as the wave shaper does not.
    if (hpFilter != nullptr)
        hpFilter->reset();
    if (lpFilter != nullptr)
        lpFilter->reset();
}

float KwFxNode_Drive::shape (float x) noexcept
{
    constexpr auto pi = juce::MathConstants<float>::pi;
    constexpr auto twoPi = juce::MathConstants<float>::twoPi;

    // The remainder is exact, so even a huge argument lands within half a period.
    if (x > pi || x < -pi)
        x = std::remainder (x, twoPi);

    return juce::dsp::FastMathApproximations::sin (x);
}

void KwFxNode_Drive::processWholeBlock (juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels,
                                        const ParamData& paramData, const ModActiveFlags& modActive,
                                        const juce::dsp::AudioBlock<float>& modSignals, const KnobControls& control)
{
    if (! modActive[0])
    {
        // 0 to +29 dB
        driveRamp.setTargetValue (std::pow (10.0f, 29.0f * paramData.knob (1) / 20.0f));
    }
    else
    {
        const auto d = control (1, 0.0f, 1.0f);
        // A modulated drive follows a different curve, from 1 at 0 up to 30 at 1.
        driveRamp.setTargetValue (1.0f + 29.0f * std::pow (d, 1.3f));
    }

    hpPosRamp.setTargetValue (control (2, 0.0f, 1.0f));
    lpPosRamp.setTargetValue (control (3, 0.0f, 1.0f));

    float levelDb;

    if (! modActive[3])
    {
        levelDb = 24.0f * paramData.knob (4) - 24.0f;
    }
    else
    {
        const auto e = paramData.knob (4)
                       + juce::FloatVectorOperations::findMaximum (modSignals.getChannelPointer (3), numSamples);
        // A negative sum of knob plus modulation peak floors at -24 dB; a sum above 1 clamps to 0
        // dB.
        levelDb = e < 0.0f ? -24.0f : 24.0f * juce::jmin (e, 1.0f) - 24.0f;
    }

    levelRamp.setTargetValue (juce::Decibels::decibelsToGain (levelDb));

    advanceLoopFilters (*this, hpPosRamp, lpPosRamp);
    kw::fxnode::startAtTargetOnFirstBlock (driveRamp, firstBlock);
    firstBlock = false;

    constexpr auto pi = juce::MathConstants<float>::pi;
    const auto g = driveRamp.getNextValue();
    // Example: at g = 1, s = 0.314, which is also a, and sin(a) = 0.309. A full-scale input
    // becomes 0.157 before shaping and sin(0.157) = 0.156 after it. The gain of 2/0.309 then
    // brings that back to about 1.01. Any s above pi/2 holds the normaliser at 1, and the 0.01
    // floor keeps it away from zero.
    const auto s = g * pi / 10.0f;
    const auto a = s < 0.01f ? 0.01f : juce::jmin (s, pi / 2.0f);
    const auto normaliser = juce::dsp::FastMathApproximations::sin (a);

    auto wet = block.getSubBlock (0, (size_t) numSamples);
    wet.multiplyBy (0.5f).multiplyBy (s);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* data = wet.getChannelPointer ((size_t) ch);

        for (int i = 0; i < numSamples; ++i)
            data[i] = shape (data[i]);
    }

    wet.multiplyBy ((float) (2.0 / (double) normaliser));

    // High-pass first, then low-pass, both on the shaped and normalised signal.
    hpFilter->processHighPass (wet, numSamples);
    lpFilter->processLowPass (wet, numSamples);

    applyRampPerSample (levelRamp, wet, numChannels, numSamples);
}

// Knob state is ignored; each block reads the controls directly.
void KwFxNode_Drive::setCurParamState (std::array<float, 5>, std::array<float, 4>) {}
