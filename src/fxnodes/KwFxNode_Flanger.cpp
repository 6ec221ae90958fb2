#include "KwFxNode_Flanger.h"

namespace
{
constexpr int ringMask = KwFxNode_Flanger::ringLength - 1;
} // namespace

KwFxNode_Flanger::KwFxNode_Flanger()
{
    shapeTable.initialise (
        [] (float p)
        {
            const auto tri = 1.0f - 2.0f * std::abs (p - 0.5f);
            return juce::jlimit (0.000001f, 0.999999f, tri * tri);
        },
        256);
}

KwFxNode_Flanger::~KwFxNode_Flanger() = default;

float KwFxNode_Flanger::sweepDepth (float depth) noexcept
{
    // 180 samples at depth 0, 1960.2 at depth 1, whatever the sample rate.
    const auto x = 0.3f + 0.69f * depth * depth;
    return 2000.0f * x * x;
}

float KwFxNode_Flanger::feedbackGainFor (float position) noexcept
{
    return 0.685f * std::pow (position, 0.9f) + 0.3f;
}

void KwFxNode_Flanger::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    // Two spare samples past the ring, which is addressed by masking.
    createDelayLine (ringLength + 2);
    createSmoother (spec, 0.35f);
    createOnePole (spec);
    createPhasor (spec);

    kw::fxnode::prepareRamp (rateRamp, spec.sampleRate, 0.0005);
    kw::fxnode::prepareRamp (depthRamp, spec.sampleRate, 0.005);
    kw::fxnode::prepareRamp (feedbackRamp, spec.sampleRate, 0.0005);
    kw::fxnode::prepareRamp (signRamp, spec.sampleRate, 0.0005);
    kw::fxnode::prepareRamp (delayRamp, spec.sampleRate, 0.003);

    const auto sampleRate = (float) spec.sampleRate;
    kwnode::setCutoff (*hpFilter, 500.0f);
    lpFilter->setCutoff (juce::jmin (juce::jmax (380.0f, juce::jmin (13800.0f, 0.5f * sampleRate)), 0.4999f * sampleRate));

    phasor->stereoOffset.exchange (0.35f);
}

void KwFxNode_Flanger::reset()
{
    // The comb's line and the outputs it feeds back are the signal before; where the sweep
    // stands and where the line is written are the LFO's, and run on.
    clearDelayLineBuf();
    lastOutput[0] = lastOutput[1] = 0.0f;
    hpFilter->reset();
    lpFilter->reset();
}

void KwFxNode_Flanger::processLfoBlock (juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels,
                                        const ParamData& paramData, const kwnode::BlockControls& controls)
{
    widthOn = paramData.button (2) > 0.5f;
    signRamp.setTargetValue (paramData.button (3) == 0.0f ? 1.0f : -1.0f);

    rateRamp.setTargetValue (controls.value (1, 0.0001f, 0.999999f));
    float ratePosition = 0.0f;

    if (kwnode::advanceOrFirst (rateRamp, firstBlock, ratePosition))
        phasor->setRate (std::exp (4.9618454f * ratePosition - 2.65926f)); // 0.07 Hz to 10 Hz

    depthRamp.setTargetValue (controls.value (2, 0.00001f, 0.999999f));
    feedbackRamp.setTargetValue (controls.value (3, 0.0001f, 0.999999f, 0.0001f, 0.99999f));

    // Unmodulated, the delay knob keeps clear of the shortest delays; modulated it spans all.
    if (auto* delayMod = controls.mod (4))
        delayRamp.setTargetValue (kwnode::blockValue (paramData.knob (4), delayMod, numSamples, 0.0001f, 0.999999f));
    else
        delayRamp.setTargetValue (0.1f + 0.899999f * kwnode::limit (paramData.knob (4), 0.0f, 1.0f));

    kw::fxnode::startAtTargetOnFirstBlock (feedbackRamp, firstBlock);
    kw::fxnode::startAtTargetOnFirstBlock (signRamp, firstBlock);
    kw::fxnode::startAtTargetOnFirstBlock (depthRamp, firstBlock);
    kw::fxnode::startAtTargetOnFirstBlock (delayRamp, firstBlock);
    firstBlock = false;
    block.multiplyBy (0.25f);

    const auto gain = feedbackGainFor (feedbackRamp.getNextValue());
    const auto feedback = gain * signRamp.getNextValue();

    phasor->process (phaseBlock, numSamples);
    auto* lfo0 = phaseBlock.getChannelPointer (0);
    auto* lfo1 = phaseBlock.getChannelPointer (1);
    shapeTable.apply (lfo0, numSamples);

    if (widthOn)
        shapeTable.apply (lfo1, numSamples);
    else
        juce::FloatVectorOperations::copy (lfo1, lfo0, numSamples);

    const auto depth = sweepDepth (depthRamp.getNextValue());
    baseDelay = juce::jmax (1.0f, depth * (1.0f - delayRamp.getNextValue()));
    sweep = depth - baseDelay;

    const float* lfo[2] = { lfo0, lfo1 };
    float* lines[2] = { delayLine.getChannelPointer (0), delayLine.getChannelPointer (1) };
    kw::kwdsp::OnePoleBlock<float> hp (*hpFilter), lp (*lpFilter);

    for (int i = 0; i < numSamples; ++i)
    {
        delayIndex = (delayIndex - 1) & ringMask;
        smoothedSweep = (smoothedSweep - sweep) * 0.997f + sweep;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* audio = block.getChannelPointer ((size_t) ch);
            auto* line = lines[ch];

            const auto x = lastOutput[ch] * feedback + audio[i];
            const auto highPassed = hp.highPass (ch, x);
            line[delayIndex] = lp.lowPass (ch, highPassed);

            // Index + k holds the sample written k samples ago.
            const auto position = lfo[ch][i] * smoothedSweep + baseDelay;
            const auto k = (int) position;
            const auto fraction = position - (float) k;
            const auto older = line[(delayIndex + k) & ringMask];
            const auto tap = older + (line[(delayIndex + k + 1) & ringMask] - older) * fraction;

            lastOutput[ch] = tap;
            audio[i] = tap;
        }
    }

    for (auto& last : lastOutput)
        if (std::abs (last) <= 1.0e-8f)
            last = 0.0f;

    // Without this a loop filter whose step has underflowed holds a tiny constant state, and
    // the comb keeps ringing at the bottom of the float range instead of falling silent.
    hp.store (*hpFilter);
    lp.store (*lpFilter);
    hpFilter->snapToZero();
    lpFilter->snapToZero();

    block.multiplyBy (4.0f);
}

void KwFxNode_Flanger::setCurParamState (std::array<float, 5> knobState, std::array<float, 4>)
{
    rateRamp.setCurrentAndTargetValue (knobState[0]);
    depthRamp.setCurrentAndTargetValue (knobState[1]);
    feedbackRamp.setCurrentAndTargetValue (knobState[2]);
    delayRamp.setCurrentAndTargetValue (knobState[3]);
}
