#include "KwFxNode_Reverb.h"

#include "dsp/KwFxNodeBlocks.h"

#include <cmath>
#include <optional>

using namespace kw::fxnode;

namespace
{
// A channel of the input scaled to its quarter in place, and the range of the result: one pass
// where the multiply and the framework's search were two. The same operations as theirs (whole
// groups of four by vector min and max, then the framework's lane and tail rules; its plain
// search for fewer than two groups), so the range is the same to the bit, NaN included.
juce::Range<float> quarterAndRange (float* x, int n) noexcept
{
#if JUCE_USE_SSE_INTRINSICS
    if (const int groups = n / 4; groups > 1)
    {
        const auto quarter = _mm_set1_ps (0.25f);
        auto low = _mm_mul_ps (_mm_loadu_ps (x), quarter);
        _mm_storeu_ps (x, low);
        auto high = low;

        for (int g = 1; g < groups; ++g)
        {
            const auto v = _mm_mul_ps (_mm_loadu_ps (x + 4 * g), quarter);
            _mm_storeu_ps (x + 4 * g, v);
            low = _mm_min_ps (low, v);
            high = _mm_max_ps (high, v);
        }

        float lows[4], highs[4];
        _mm_storeu_ps (lows, low);
        _mm_storeu_ps (highs, high);
        juce::Range<float> range (juce::jmin (lows[0], lows[1], lows[2], lows[3]),
                                  juce::jmax (highs[0], highs[1], highs[2], highs[3]));

        for (int i = 4 * groups; i < n; ++i)
        {
            x[i] *= 0.25f;
            range = range.getUnionWith (x[i]);
        }

        return range;
    }
#endif

    juce::FloatVectorOperations::multiply (x, 0.25f, n);
    return juce::FloatVectorOperations::findMinAndMax (x, n);
}
} // namespace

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
    // Inside the processor's block denormals are off already; setting the status register
    // again, and back at the end, costs more than a small block's share of the arithmetic.
    std::optional<juce::ScopedNoDenormals> noDenormals;
    if (! juce::FloatVectorOperations::areDenormalsDisabled())
        noDenormals.emplace();

    auto& block = context.getOutputBlock();
    numSamples = juce::jmin (numSamples, (int) block.getNumSamples());

    if (numSamples <= 0 || stereoScratch.getNumChannels() < 2)
        return;

    const KnobControls control (paramData, modActive, modSignals, numSamples);

    diffuser.setPreDelayPosition (control (1, 0.0001f, 0.9999f), firstBlock);
    tank.setDecay (decayFor (control (2, 0.0001f, 0.9999f)), firstBlock);
    tank.setDampingPosition (dampingFor (control (3, 0.0001f, 0.9999f)), firstBlock);
    firstBlock = false;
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

    auto inputPeak = quarterAndRange (stereo.getChannelPointer (0), numSamples);
    inputPeak = inputPeak.getUnionWith (quarterAndRange (stereo.getChannelPointer (1), numSamples));
    const auto inputMagnitude = juce::jmax (std::abs (inputPeak.getStart()), std::abs (inputPeak.getEnd()));

    juce::dsp::ProcessContextReplacing<float> stereoContext (stereo);
    tank.processWithInput (stereoContext, diffuser);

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

    if (gainRamp.isSmoothing())
    {
        stereo.multiplyBy (4.0f);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto gain = gainRamp.getNextValue();
            stereo.getChannelPointer (0)[i] *= gain;
            stereo.getChannelPointer (1)[i] *= gain;
        }
    }
    else
    {
        // A settled ramp gives its target every sample: both factors in one pass, each product
        // rounded as before.
        const auto gain = gainRamp.getTargetValue();

        for (int ch = 0; ch < 2; ++ch)
        {
            auto* x = stereo.getChannelPointer ((size_t) ch);

            for (int i = 0; i < numSamples; ++i)
                x[i] = (x[i] * 4.0f) * gain;
        }
    }

    if (mono)
    {
        auto* out = wet.getChannelPointer (0);
        juce::FloatVectorOperations::add (out, stereo.getChannelPointer (0), stereo.getChannelPointer (1), numSamples);
        juce::FloatVectorOperations::multiply (out, 0.5f, numSamples);
    }
}

void KwFxNode_Reverb::setCurParamState (std::array<float, 5>, std::array<float, 4>) {}
