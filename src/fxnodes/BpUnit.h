#pragma once

#include "dsp/KwShapeTable.h"

// One band-pass: a two-channel state-variable filter taken at its band-pass output, with a
// fixed damping (a peak gain of about 5.9 at the centre) and a centre frequency that glides
// towards each new target.
class BpUnit
{
public:
    BpUnit();

    // Band-passes two channels of `input` into `output`. The unused argument is a resonance
    // slot; the damping of this unit is fixed.
    void processBlock (const juce::dsp::AudioBlock<float>& input, juce::dsp::AudioBlock<float>& output,
                       float frequency, int numSamples, float unused = 0.0f) noexcept;

    void setSampleRate (float newSampleRate) noexcept;
    void reset() noexcept;
    // The centre stands at `frequency` at once instead of gliding there from where it was.
    void jumpTo (float frequency) noexcept;

    float sampleRate = 44100.0f;
    float invSampleRate = 1.0f / 44100.0f;
    int sampleCounter = 0;
    float a1 = 1.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
    float ic1[2] = { 0.0f, 0.0f };
    float ic2[2] = { 0.0f, 0.0f };
    float smoothedFrequency = 0.0f;
    float smoothingCoef = 0.0f;
    float smoothingTime = 0.015f;

private:
    KwShapeTable tanTable;
};
