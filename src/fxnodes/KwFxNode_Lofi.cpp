#include "KwFxNode_Lofi.h"

#include "dsp/KwFxNodeBlocks.h"

#include <cmath>

using namespace kw::fxnode;

namespace
{
// Input this small counts as silence for the error loop: the states the nodes snap to zero.
constexpr float silentInput = 1.0e-8f;
} // namespace

KwFxNode_Lofi::KwFxNode_Lofi()
{
    // Seeded here, on the thread that builds the node: the audio thread never touches the
    // system's entropy sources.
    random.setSeedRandomly();
}

KwFxNode_Lofi::~KwFxNode_Lofi() = default;

void KwFxNode_Lofi::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    const auto fs = spec.sampleRate;

    createSmoother (spec, 0.1f);
    prepareToneFilters (*this, 100.0f, 20000.0f, 5000.0f);

    prepareRamp (bitDepthRamp, fs, 0.0003);
    prepareRamp (holdRamp, fs, 0.0003);
    prepareRamp (hpPosRamp, fs, 0.0005);
    prepareRamp (lpPosRamp, fs, 0.0005);

    holdRateLo = 0.003f * (float) fs;
    holdRateHi = (float) fs;
}

void KwFxNode_Lofi::reset()
{
    for (int ch = 0; ch < 2; ++ch)
    {
        errorAccu[ch] = 0.0f;
        lastOut[ch] = 0.0f;
        heldValue[ch] = 0.0f;
    }
    if (hpFilter != nullptr)
    {
        hpFilter->reset();
        lpFilter->reset();
    }
}

void KwFxNode_Lofi::updateFilters()
{
    advanceLoopFilters (*this, hpPosRamp, lpPosRamp);
    firstBlock = false;
}

void KwFxNode_Lofi::processWholeBlock (juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels,
                                       const ParamData& paramData, const ModActiveFlags& modActive,
                                       const juce::dsp::AudioBlock<float>&, const KnobControls& control)
{
    const auto depth = control (1, 0.0f, 1.0f);
    bitDepthRamp.setTargetValue (2.0f + 14.0f * depth * depth);

    const auto fs = spec.sampleRate;

    if (! modActive[1])
    {
        const auto knob2 = paramData.knob (2);
        const auto rate = holdRateLo + (holdRateHi - holdRateLo) * knob2 * knob2;
        holdRamp.setTargetValue ((float) (fs / (double) rate));
        holdEnabled = knob2 < 1.0f;
    }
    else
    {
        const auto y = control (2, 0.0f, 1.0f);
        const auto rate = std::exp (std::log (holdRateLo) + y * (std::log (holdRateHi) - std::log (holdRateLo)));
        holdRamp.setTargetValue ((float) (fs / (double) rate));
        holdEnabled = true;
    }

    hpPosRamp.setTargetValue (control (3, 0.0f, 1.0f));
    lpPosRamp.setTargetValue (control (4, 0.0f, 1.0f));

    startAtTargetOnFirstBlock (bitDepthRamp, firstBlock);
    startAtTargetOnFirstBlock (holdRamp, firstBlock);
    updateFilters();

    auto wet = block.getSubBlock (0, (size_t) numSamples);
    wet.multiplyBy (0.9f);

    const auto errorFeedback = paramData.button (1) > 0.0f;
    auto* dither = smootherBlock.getChannelPointer (0);

    if (errorFeedback)
    {
        for (int i = 0; i < numSamples; ++i)
            dither[i] = (2.0f * random.nextFloat() - 1.0f) * ditherLevel;

        // Silent input brings the error loop to rest. Without input the accumulator keeps its
        // part of a step; half a step makes the dither flip it up and down for ever, a hiss at
        // one step's level (a quarter of full scale at 2 bits) long after the input stopped.
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (wet.getChannelPointer ((size_t) ch), numSamples);
            if (range.getStart() >= -silentInput && range.getEnd() <= silentInput)
            {
                errorAccu[ch] = 0.0f;
                lastOut[ch] = 0.0f;
            }
        }
    }

    const auto bits = bitDepthRamp.getNextValue();
    const auto levels = juce::jmax (std::pow (2.0f, bits - 1.0f), 2.0f);
    const auto hold = holdRamp.getNextValue();

    float* data[2] = { wet.getChannelPointer (0), numChannels > 1 ? wet.getChannelPointer (1) : nullptr };

    for (int i = 0; i < numSamples; ++i)
    {
        float q[2] {};

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto x = data[ch][i];

            if (! errorFeedback)
            {
                // Quiet input would otherwise toggle between the two smallest steps.
                if (std::abs (x) < 0.01f)
                    q[ch] = 0.0f;
                else
                    q[ch] = std::copysign (std::round (std::abs (x) * levels) / levels, x);
            }
            else
            {
                auto& a = errorAccu[ch];
                a = a + x - lastOut[ch];
                const auto magnitude = std::round (std::abs (a) * levels + dither[i]) / levels;
                q[ch] = a > 0.0f ? magnitude : (a < 0.0f ? -magnitude : 0.0f);
                lastOut[ch] = q[ch];
            }
        }

        if (holdEnabled)
        {
            // One counter for both channels keeps their held values aligned in time.
            if (holdCounter < 2)
            {
                for (int ch = 0; ch < numChannels; ++ch)
                    heldValue[ch] = q[ch];

                holdCounter = (int) hold;
            }
            else
            {
                --holdCounter;
            }

            for (int ch = 0; ch < numChannels; ++ch)
                data[ch][i] = heldValue[ch];
        }
        else
        {
            for (int ch = 0; ch < numChannels; ++ch)
                data[ch][i] = q[ch];
        }
    }

    if (errorFeedback)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            if (std::abs (errorAccu[ch]) <= 1.0e-8f)
                errorAccu[ch] = 0.0f;
            if (std::abs (lastOut[ch]) <= 1.0e-8f)
                lastOut[ch] = 0.0f;
        }
    }

    hpFilter->processHighPass (wet, numSamples);
    lpFilter->processLowPass (wet, numSamples);

    wet.multiplyBy (1.11f);
}

void KwFxNode_Lofi::setCurParamState (std::array<float, 5>, std::array<float, 4>) {}
