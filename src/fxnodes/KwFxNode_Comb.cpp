#include "KwFxNode_Comb.h"

namespace
{
constexpr int timeUpdateInterval = 32;
constexpr float lineSeconds = 0.1f; // the longest read, 25 ms x 1.1, fits at any sample rate
} // namespace

KwFxNode_Comb::~KwFxNode_Comb() = default;

float KwFxNode_Comb::feedbackGainFor (float position) noexcept
{
    return 0.5f + 0.45f * std::sqrt (position);
}

void KwFxNode_Comb::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    invSampleRate = 1.0f / (float) spec.sampleRate;
    // Both delays run from 10 ms at position 0 to 25 ms at position 1.
    delayBaseTime = 0.01f;
    delayModDepth = 0.015f;

    createSmoother (spec, 0.35f);
    createOnePole (spec);

    for (auto* line : { &combLine, &allpassLine })
    {
        line->sampleRate = juce::jmax ((float) spec.sampleRate, 1000.0f);
        line->makeDelayLineWithSec (lineSeconds);
    }

    kw::fxnode::prepareRamp (feedbackRamp, spec.sampleRate, 0.0004);
    kw::fxnode::prepareRamp (toneRamp, spec.sampleRate, 0.0004);
}

void KwFxNode_Comb::reset()
{
    combLine.reset();
    allpassLine.reset();
    // What the lines fed back at the last block's end belongs to the signal before as well.
    combInput[0] = combInput[1] = 0.0f;
    allpassInput[0] = allpassInput[1] = 0.0f;
    // So does what the loop's filters hold: fed back at up to 0.95 a pass, it rang on for a
    // quarter of a second.
    hpFilter->reset();
    lpFilter->reset();
}

void KwFxNode_Comb::processBlock (const juce::dsp::ProcessContextReplacing<float>& context,
                                  juce::dsp::AudioBlock<float>& modSignals,
                                  const ParamData& paramData,
                                  const ModActiveFlags& modActive,
                                  int numSamples)
{
    auto& output = context.getOutputBlock();
    numSamples = juce::jmin (numSamples, (int) output.getNumSamples(), (int) smootherBlock.getNumSamples());

    if (numSamples < 1)
        return;

    auto block = output.getSubBlock (0, (size_t) numSamples);
    const auto numChannels = juce::jmin ((int) block.getNumChannels(), 2);
    const kwnode::BlockControls controls { paramData, modSignals, modActive, numSamples };

    crossFeedback = paramData.button (3) > 0.5f;

    // Per-sample delay positions through the slide, so the times glide instead of jumping.
    for (int ch = 0; ch < 2; ++ch)
    {
        auto* positions = smootherBlock.getChannelPointer ((size_t) ch);
        juce::FloatVectorOperations::fill (positions, kwnode::limit (paramData.knob (ch + 1), 0.0f, 1.0f), numSamples);

        if (const auto* mod = controls.mod (ch + 1))
            juce::FloatVectorOperations::add (positions, mod, numSamples);

        for (int i = 0; i < numSamples; ++i)
            positions[i] = kwnode::limit (positions[i], 0.001f, 0.999999f);
    }

    // Glided as offsets from the latest positions, so they arrive in single precision. The
    // node's first block starts the glide where the knobs stand.
    if (firstBlock)
        positionGlide.jumpTo (*smoother, smootherBlock.getSample (0, numSamples - 1),
                              smootherBlock.getSample (1, numSamples - 1));

    positionGlide.process (*smoother, smootherBlock, numSamples);

    feedbackRamp.setTargetValue (controls.value (3, 0.001f, 0.9999f));

    const auto tone = 0.1f + 0.8f * kwnode::limit (paramData.knob (4), 0.0f, 1.0f);
    toneRamp.setTargetValue (kwnode::blockValue (tone, controls.mod (4), numSamples,
                                                 0.1f, 0.9f, 0.1f, 0.9f));
    kw::fxnode::startAtTargetOnFirstBlock (feedbackRamp, firstBlock);
    kw::fxnode::startAtTargetOnFirstBlock (toneRamp, firstBlock);
    firstBlock = false;

    block.multiplyBy (0.5f);

    const auto combGain = feedbackGainFor (feedbackRamp.getNextValue());
    kwnode::setCutoff (*hpFilter, 150.0f);
    kwnode::setCutoff (*lpFilter, 12000.0f);
    const auto allpassCoef = toneRamp.getNextValue();

    const auto* combPositions = smootherBlock.getChannelPointer (0);
    const auto* allpassPositions = smootherBlock.getChannelPointer (1);
    // With cross feedback the right comb runs 10 % longer and its allpass 10 % shorter.
    const float combDetune[2] = { 1.0f, crossFeedback ? 1.1f : 1.0f };
    const float allpassDetune[2] = { 1.0f, crossFeedback ? 0.9f : 1.0f };
    kw::kwdsp::OnePoleBlock<float> hp (*hpFilter), lp (*lpFilter);

    for (int i = 0; i < numSamples; ++i)
    {
        if (i % timeUpdateInterval == 0)
        {
            combTime = delayBaseTime + delayModDepth * combPositions[i];
            allpassTime = delayBaseTime + delayModDepth * allpassPositions[i];
        }

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& x = block.getChannelPointer ((size_t) ch)[i];
            const auto source = crossFeedback ? 1 - ch : ch;

            const auto combOut = combLine.read (ch, combTime * combDetune[ch]);
            combLine.write (ch, combInput[source]);

            const auto limited = kw::fxnode::feedbackSaturator (combGain * combOut);
            const auto filtered = lp.lowPass (ch, hp.highPass (ch, limited));

            const auto allpassOut = allpassLine.read (ch, allpassTime * allpassDetune[ch]);
            allpassLine.write (ch, allpassInput[source]);

            const auto w = filtered - allpassCoef * allpassOut;
            const auto u = allpassCoef * w + allpassOut;
            const auto v = x + u;
            allpassInput[ch] = w;
            combInput[ch] = v;

            x = 0.3f * v + u;
        }
    }

    hp.store (*hpFilter);
    lp.store (*lpFilter);
    hpFilter->snapToZero();
    lpFilter->snapToZero();

    block.multiplyBy (2.0f);
}

void KwFxNode_Comb::setCurParamState (std::array<float, 5> knobState, std::array<float, 4>)
{
    feedbackRamp.setCurrentAndTargetValue (knobState[2]);
    toneRamp.setCurrentAndTargetValue (0.1f + 0.8f * knobState[3]);
}
