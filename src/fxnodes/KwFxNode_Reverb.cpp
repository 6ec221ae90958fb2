#include "KwFxNode_Reverb.h"

#include "KwFxNodeBlocks.h"

#include <cmath>

using namespace kw::fxnode;

KwFxNode_Reverb::KwFxNode_Reverb()
{
    diffuser.reset();
    tank.reset();
}

KwFxNode_Reverb::~KwFxNode_Reverb() = default;

void KwFxNode_Reverb::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;

    diffuser.prepare (spec);
    tank.prepare (spec);

    prepareRamp (gainRamp, spec.sampleRate, 0.001);

    // Room for a one-channel block to run through the stereo tank.
    stereoScratch = juce::dsp::AudioBlock<float> (stereoScratchData, 2, spec.maximumBlockSize);
    stereoScratch.clear();

    reset();
}

void KwFxNode_Reverb::reset()
{
    diffuser.reset();
    tank.reset();
    quietSamples = 0;
    tailCleared = true;
}

float KwFxNode_Reverb::decayFor (float position) noexcept
{
    return 0.1f + 0.8995f * std::sqrt (position);
}

float KwFxNode_Reverb::dampingFor (float position) noexcept
{
    // (8^(1 - x) - 1) / 7; 2.0794415 is ln 8.
    return (fastExp ((1.0f - position) * 2.0794415f) - 1.0f) / 7.0f;
}

void KwFxNode_Reverb::processBlock (const juce::dsp::ProcessContextReplacing<float>& context,
                                    juce::dsp::AudioBlock<float>& modSignals,
                                    const ParamData& paramData,
                                    const ModActiveFlags& modActive,
                                    int numSamples)
{
    juce::ScopedNoDenormals noDenormals;

    auto& block = context.getOutputBlock();
    numSamples = juce::jmin (numSamples, (int) block.getNumSamples());

    if (numSamples <= 0 || stereoScratch.getNumChannels() < 2)
        return;

    // Knob k moved by the block maximum of its modulation, limited to [modLo, modHi] while
    // modulated.
    auto control = [&] (int k, float modLo, float modHi)
    {
        const auto index = (size_t) (k - 1);
        return modulatedKnob (paramData.knob (k), modActive[index], modSignals.getChannelPointer (index), numSamples,
                              modLo, modHi, 0.0f, 1.0f);
    };

    diffuser.setPreDelayPosition (control (1, 0.0001f, 0.9999f));
    tank.setDecay (decayFor (control (2, 0.0001f, 0.9999f)));
    tank.setDampingPosition (dampingFor (control (3, 0.0001f, 0.9999f)));
    // Its power only when the knob moved: per block it is much of a small block's cost.
    if (const auto position = control (4, 0.0001f, 0.9999f); position != gainPosition)
    {
        gainPosition = position;
        gainRamp.setTargetValue (juce::Decibels::decibelsToGain (12.0f * position));
    }

    auto wet = block.getSubBlock (0, (size_t) numSamples);
    const auto mono = wet.getNumChannels() < 2;
    auto stereo = mono ? stereoScratch.getSubBlock (0, (size_t) numSamples) : wet.getSubsetChannelBlock (0, 2);

    if (mono)
    {
        stereo.getSingleChannelBlock (0).copyFrom (wet);
        stereo.getSingleChannelBlock (1).copyFrom (wet);
    }

    stereo.multiplyBy (0.25f);

    const auto inputPeak = stereo.findMinAndMax();
    const auto inputMagnitude = juce::jmax (std::abs (inputPeak.getStart()), std::abs (inputPeak.getEnd()));

    juce::dsp::ProcessContextReplacing<float> stereoContext (stereo);
    diffuser.process (stereoContext);
    tank.process (stereoContext);

    const auto peak = juce::jmax (inputMagnitude, tank.getLastPeak());

    if (peak >= tailFloor)
    {
        quietSamples = 0;
        tailCleared = false;
    }
    else
    {
        if (peak > 0.0f)
            tailCleared = false;

        quietSamples = juce::jmin (quietSamples + numSamples, quietSamplesToClear);

        if (quietSamples >= quietSamplesToClear && ! tailCleared)
        {
            diffuser.reset();
            tank.reset();
            stereo.clear();
            tailCleared = true;
        }
    }

    stereo.multiplyBy (4.0f);

    if (gainRamp.isSmoothing())
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto gain = gainRamp.getNextValue();
            stereo.getChannelPointer (0)[i] *= gain;
            stereo.getChannelPointer (1)[i] *= gain;
        }
    }
    else
    {
        // A settled ramp gives its target every sample.
        stereo.multiplyBy (gainRamp.getTargetValue());
    }

    if (mono)
    {
        auto* out = wet.getChannelPointer (0);
        juce::FloatVectorOperations::add (out, stereo.getChannelPointer (0), stereo.getChannelPointer (1), numSamples);
        juce::FloatVectorOperations::multiply (out, 0.5f, numSamples);
    }
}

void KwFxNode_Reverb::setCurParamState (std::array<float, 5>, std::array<float, 4>) {}
