/*
 * Each block, the high-pass and low-pass ramps take one step and retune their one-pole filters
 * when they move. The block then runs through the high-pass and then the low-pass, and the gain
 * ramp multiplies the result per sample. prepare must come before reset or processBlock, because
 * both use hpFilter and lpFilter without a null check.
 */
#include "KwFxNode_HpLp.h"

KwFxNode_HpLp::~KwFxNode_HpLp() = default;

void KwFxNode_HpLp::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    createOnePole (spec);

    kw::fxnode::prepareRamp (hpRamp, spec.sampleRate, 0.0005);
    kw::fxnode::prepareRamp (lpRamp, spec.sampleRate, 0.0005);
    kw::fxnode::prepareRamp (gainRamp, spec.sampleRate, 0.001);

    // The top cutoff is the lower of 18 kHz and Nyquist: 18000 at 44.1 kHz, 11025 at 22.05 kHz.
    // jmax keeps each maximum no lower than its minimum even at very low rates.
    const auto top = juce::jmin (18000.0f, 0.5f * (float) spec.sampleRate);
    lpFreqMin = 60.0f;
    lpFreqMax = juce::jmax (top, 60.0f);
    hpFreqMin = 20.0f;
    hpFreqMax = juce::jmax (top, 20.0f);

    // Tunes both filters to the current targets so they hold valid coefficients before the first
    // block.
    setHighPassPosition (hpRamp.getTargetValue());
    setLowPassPosition (lpRamp.getTargetValue());
}

void KwFxNode_HpLp::reset()
{
    hpFilter->reset();
    lpFilter->reset();
}

void KwFxNode_HpLp::setHighPassPosition (float position) noexcept
{
    kwnode::setCutoffAt (*hpFilter, position, hpFreqMin, hpFreqMax);
}

void KwFxNode_HpLp::setLowPassPosition (float position) noexcept
{
    kwnode::setCutoffAt (*lpFilter, position, lpFreqMin, lpFreqMax);
}

void KwFxNode_HpLp::processBlock (const juce::dsp::ProcessContextReplacing<float>& context,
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

    // Positions are clamped just inside 0..1.
    hpRamp.setTargetValue (controls.value (1, 0.00001f, 0.999999f));
    lpRamp.setTargetValue (controls.value (2, 0.00001f, 0.999999f));

    const auto gainPosition = controls.value (3, 0.0f, 1.0f);
    gainRamp.setTargetValue (juce::Decibels::decibelsToGain (12.0f * gainPosition));

    float position = 0.0f;

    // The filter is retuned only when advanceOrFirst yields a position, at most once per block.
    if (kwnode::advanceOrFirst (hpRamp, firstBlock, position))
        setHighPassPosition (position);

    if (kwnode::advanceOrFirst (lpRamp, firstBlock, position))
        setLowPassPosition (position);

    // Cleared only after both filters have had their first-block tuning.
    firstBlock = false;

    hpFilter->processHighPass (block, numSamples);
    lpFilter->processLowPass (block, numSamples);

    kwnode::multiplyByRamp (block, numChannels, numSamples, gainRamp);
}

// Jumps the ramps and filters straight to the stored knobs 0, 1 and 2 without any glide.
void KwFxNode_HpLp::setCurParamState (std::array<float, 5> knobState, std::array<float, 4>)
{
    hpRamp.setCurrentAndTargetValue (knobState[0]);
    lpRamp.setCurrentAndTargetValue (knobState[1]);
    gainRamp.setCurrentAndTargetValue (juce::Decibels::decibelsToGain (12.0f * knobState[2]));
    setHighPassPosition (knobState[0]);
    setLowPassPosition (knobState[1]);
}
