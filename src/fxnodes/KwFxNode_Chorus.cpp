/*
 * Runs the chorus once per block. Ramps for rate, depth, width and the tone positions are set from
 * the controls. One LFO phase per channel is then shaped by a squared triangle and scaled by the
 * depth. Each sample reads two delay rings at LFO-driven positions and writes back its input plus
 * a small, high-passed share of a tap. prepare must come first: it builds the ring, smoother,
 * one-pole filters and phasor, and turns the delay depth and base into samples.
 */
#include "KwFxNode_Chorus.h"

namespace
{
// readCache holds each read position for this many samples between refreshes.
constexpr int positionUpdateInterval = 32;
constexpr float crossFeedback = 0.12f;
// Longest whole delay whose interpolation partner (one sample older) is still in the ring.
constexpr int maxReadDelay = KwFxNode_Chorus::ringLength - 1;
} // namespace

KwFxNode_Chorus::KwFxNode_Chorus()
{
    // A triangle peaking at 1 for p = 0.5, squared, in 128 entries. For example p = 0.25 gives a
    // triangle of 0.5 and an output of 0.25.
    shapeTable.initialise (
        [] (float p)
        {
            const auto tri = 1.0f - 2.0f * std::abs (p - 0.5f);
            return tri * tri;
        },
        128);
}

KwFxNode_Chorus::~KwFxNode_Chorus() = default;

void KwFxNode_Chorus::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    kw::fxnode::createDelayRing (*this, lineLength);
    clearDelayLineBuf();
    createSmoother (spec, 0.35f);
    createOnePole (spec);
    createPhasor (spec);

    const auto sampleRate = (float) spec.sampleRate;
    // At 48 kHz these are 720 and 336 samples.
    delayModDepth = 0.015f * sampleRate;
    delayBaseTime = 0.007f * sampleRate;

    // The rate is held to at least 1000 Hz, so a zero or tiny spec rate never reaches the filter's
    // coefficient.
    feedbackHighPass.prepare (juce::jmax (sampleRate, 1000.0f));
    kwnode::setCutoff (feedbackHighPass, 23.0f);

    kw::fxnode::prepareRamp (rateRamp, spec.sampleRate, 0.0005);
    kw::fxnode::prepareRamp (depthRamp, spec.sampleRate, 0.09);
    kw::fxnode::prepareRamp (widthRamp, spec.sampleRate, 0.001);
    kw::fxnode::prepareRamp (hpRamp, spec.sampleRate, 0.0005);
    kw::fxnode::prepareRamp (lpRamp, spec.sampleRate, 0.0005);

    hpFreqMin = 50.0f;
    hpFreqMax = 1000.0f;
    lpFreqMin = 300.0f;
    // At 44.1 kHz this is 17000 Hz, at 22.05 kHz it is 11025 Hz, and it is never below 300 Hz.
    lpFreqMax = juce::jmax (300.0f, juce::jmin (17000.0f, 0.5f * sampleRate));
}

void KwFxNode_Chorus::reset()
{
    clearDelayLineBuf();
    hpFilter->reset();
    lpFilter->reset();
    // The cross-feedback path's high-pass holds the taps of the signal before, too.
    feedbackHighPass.reset();
}

void KwFxNode_Chorus::processLfoBlock (juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels,
                                       const ParamData& paramData, const kwnode::BlockControls& controls)
{
    // The phasor gets half of the width as its stereo offset: 0.45 of a cycle with the button on,
    // 0.05 with it off.
    widthRamp.setTargetValue (paramData.button (2) > 0.0f ? 0.9f : 0.1f);
    rateRamp.setTargetValue (controls.value (1, 0.0001f, 0.9999f));

    const auto depthPosition = controls.value (2, 0.0001f, 0.9999f);
    depthRamp.setTargetValue (0.15f + 0.6f * kw::fxnode::lawE (depthPosition));

    hpRamp.setTargetValue (controls.value (3, 0.0f, 1.0f));
    lpRamp.setTargetValue (controls.value (4, 0.0f, 1.0f));

    kwnode::advanceToneFilters (*this, hpRamp, lpRamp);

    // Kept because firstBlock is cleared before the rate ramp advances, and advanceOrFirst must
    // still know the rate needs setting on the first block.
    const auto wasFirstBlock = firstBlock;
    kw::fxnode::startAtTargetOnFirstBlock (widthRamp, firstBlock);
    kw::fxnode::startAtTargetOnFirstBlock (depthRamp, firstBlock);
    firstBlock = false;
    // Headroom for the lines and feedback; the 4.05 at the end restores the level, for a net gain
    // of 1.0125.
    block.multiplyBy (0.25f);

    phasor->stereoOffset.exchange (0.5f * widthRamp.getNextValue());

    float position = 0.0f;

    // This is 0.1 x e^(3.02 v). For example v = 0.5 gives about 0.453 Hz.
    if (kwnode::advanceOrFirst (rateRamp, wasFirstBlock, position))
        phasor->setRate (std::exp (3.0204248f * position - 2.3025851f)); // 0.1 x 20.5^v: 0.1 Hz to 2.05 Hz

    phasor->process (phaseBlock, numSamples);

    // At least channel 0 is shaped even when the block reports no channels.
    for (int ch = 0; ch < juce::jmax (numChannels, 1); ++ch)
        shapeTable.apply (phaseBlock.getChannelPointer ((size_t) ch), numSamples);

    auto shaped = phaseBlock.getSubBlock (0, (size_t) numSamples);
    kwnode::multiplyByRamp (shaped, 2, numSamples, depthRamp);

    hpFilter->processHighPass (block, numSamples);
    lpFilter->processLowPass (block, numSamples);

    const float* lfo[2] = { phaseBlock.getChannelPointer (0), phaseBlock.getChannelPointer (1) };
    kw::kwdsp::OnePoleBlock<float> feedbackHp (feedbackHighPass);

    for (int i = 0; i < numSamples; ++i)
    {
        // The countdown starts at 0, so the first sample refreshes at once. After a refresh it
        // goes from 32 down to 1, giving a refresh every 32 samples.
        if (updateCountdown <= 1)
        {
            // Read positions in samples; at sample rates above about 448 kHz the longest ones
            // would pass the end of the ring and are held at it.
            for (int ch = 0; ch < 2; ++ch)
                kw::fxnode::updateRingRead (readCache[ch], lfo[ch][i] * delayModDepth + delayBaseTime, 1.0f, maxReadDelay);

            updateCountdown = positionUpdateInterval;
        }
        else
        {
            --updateCountdown;
        }

        if (numChannels == 2)
        {
            auto* left = block.getChannelPointer (0);
            auto* right = block.getChannelPointer (1);
            // Both taps are read before either write, so each line's feedback uses the other
            // line's tap from this same sample.
            const auto tapLeft = kw::fxnode::readRing (delayPointers[0], ringLength, readCache[0]);
            const auto tapRight = kw::fxnode::readRing (delayPointers[1], ringLength, readCache[1]);

            // Stereo cross-feedback is subtracted: each line gets -0.12 x the opposite tap,
            // high-passed at 23 Hz, with channel 0 and channel 1 using separate filter states.
            kw::fxnode::writeRing (delayPointers[0],
                                   left[i] + feedbackHp.highPass (0, -crossFeedback * tapRight));
            kw::fxnode::writeRing (delayPointers[1],
                                   right[i] + feedbackHp.highPass (1, -crossFeedback * tapLeft));

            left[i] = tapLeft;
            right[i] = tapRight;
        }
        else if (numChannels == 1)
        {
            auto* mono = block.getChannelPointer (0);
            const auto tap = kw::fxnode::readRing (delayPointers[0], ringLength, readCache[0]);
            // In mono the line feeds back its own tap with a positive sign.
            kw::fxnode::writeRing (delayPointers[0], mono[i] + feedbackHp.highPass (0, crossFeedback * tap));
            mono[i] = tap;
        }
    }

    feedbackHp.store (feedbackHighPass);
    // Flushes the stored states after copying them back from the local block helper.
    feedbackHighPass.snapToZero();

    block.multiplyBy (4.05f);
}

// Only the ramps for the first four knobs jump to the stored state. Width keeps gliding, and the
// buttons are ignored.
void KwFxNode_Chorus::setCurParamState (std::array<float, 5> knobState, std::array<float, 4>)
{
    rateRamp.setCurrentAndTargetValue (knobState[0]);
    depthRamp.setCurrentAndTargetValue (0.15f + 0.6f * kw::fxnode::lawE (knobState[1]));
    hpRamp.setCurrentAndTargetValue (knobState[2]);
    lpRamp.setCurrentAndTargetValue (knobState[3]);
}
