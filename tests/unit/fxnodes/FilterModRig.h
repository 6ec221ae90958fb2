#pragma once

#include "fxnodes/KwFxNodeFactory.h"

#include <complex>
#include <vector>

class VuVOZIR2_MainEngine;

// Drives one effect node the way its unit does: prepared once, then block by block with a
// two-channel audio block, six modulation channels, the knob and button values and the
// modulation flags. Shared by the filter and modulation node tests.
namespace fmtest
{
struct NodeRig
{
    NodeRig (int fxType, double sampleRate, int blockSize = 256, VuVOZIR2_MainEngine* engine = nullptr);
    NodeRig (std::unique_ptr<KwFxUnitProcBase> nodeToUse, double sampleRate, int blockSize = 256,
             VuVOZIR2_MainEngine* engine = nullptr);

    // Knobs 1 to 4 and buttons 1 to 4.
    void setKnob (int number, float value) { params[number - 1] = value; }
    void setButton (int number, float value) { params[3 + number] = value; }

    // Modulates knob `number` with a constant offset in every following block.
    void modulate (int number, float offset);
    void clearModulation (int number);

    // Runs the node over the two channels in place, in blocks of blockSize. An empty right
    // channel runs a one-channel block.
    void process (std::vector<float>& left, std::vector<float>& right);
    void process (std::vector<float>& left);
    void processSilence (int numSamples);

    // Both channels' output for a unit impulse on both channels.
    std::pair<std::vector<float>, std::vector<float>> impulseResponse (int length);

    double sampleRate;
    int blockSize;
    ParamData params;
    ModActiveFlags modActive {};
    std::array<float, 4> modOffsets {};
    std::unique_ptr<KwFxUnitProcBase> node;
    juce::AudioBuffer<float> audio;
    juce::AudioBuffer<float> mods;
};

// Complex gain at `frequency` of an impulse response.
std::complex<double> responseAt (const std::vector<float>& impulseResponse, double frequency, double sampleRate);

// |H| on the bins of a 2^order point transform of an impulse response (zero-padded or cut),
// bin k lying at k x sampleRate / 2^order.
std::vector<float> magnitudeSpectrum (const std::vector<float>& impulseResponse, int order);

// Amplitude and phase (as a complex gain against sin) of a tone at `frequency` in x[from..to).
std::complex<double> toneIn (const std::vector<float>& x, double frequency, double sampleRate, int from, int to);

std::vector<float> sine (double frequency, double sampleRate, int numSamples, float amplitude = 1.0f);

double toDb (double gain);

// Index of the largest magnitude in x[from..to).
int peakIndex (const std::vector<float>& x, int from, int to);

// Whether every value is finite and not subnormal.
bool allFiniteAndNormal (const std::vector<float>& x);
} // namespace fmtest
