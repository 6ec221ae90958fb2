/*
 * Measures an effect node driven by a NodeTestRig: impulse responses from a unit impulse on both
 * channels, impulses timed against the node's phasor by first running silence, and the complex
 * gain, spectrum, peak and onset of a response. impulseBeforePhase chains samplesUntilPhase,
 * silence and impulseResponse, so the rig's node and phasor state carry from one call into the
 * next. The remaining functions depend only on their arguments.
 */
#include "NodeMeasure.h"

#include <cmath>

namespace nodemeasure
{
std::pair<std::vector<float>, std::vector<float>> impulseResponse (NodeTestRig& rig, int length)
{
    std::vector<float> left ((size_t) length, 0.0f), right ((size_t) length, 0.0f);
    // length must be at least 1, or index 0 is out of range.
    left[0] = right[0] = 1.0f;
    rig.run (left, right);
    return { left, right };
}

int samplesUntilPhase (const KwFxUnitProcBase& node, double targetPhase)
{
    const auto& phasor = *node.phasor;
    auto cycles = targetPhase - (double) phasor.phase;
    // Wraps the phase distance into [0, 1): phase 0.8 and target 0.25 give -0.55, then 0.45
    // cycles, which at sampleRate 48000 and getRate() 2 is 10800 samples. A target equal to the
    // phase gives 0, not a whole cycle.
    cycles -= std::floor (cycles);
    return (int) std::lround (cycles * (double) phasor.sampleRate / (double) phasor.getRate());
}

void silence (NodeTestRig& rig, int numSamples)
{
    // A negative count is clamped to an empty run.
    std::vector<float> left ((size_t) std::max (numSamples, 0), 0.0f), right = left;
    rig.run (left, right);
}

std::pair<std::vector<float>, std::vector<float>> impulseBeforePhase (NodeTestRig& rig, double targetPhase,
                                                                      int leadSamples, int length)
{
    auto wait = samplesUntilPhase (*rig.node, targetPhase) - leadSamples;

    // When the crossing is nearer than leadSamples, one more rounded LFO period is waited: 10
    // samples to go, a lead of 100 and a period of 24000 give 23910.
    if (wait < 0)
        wait += (int) std::lround ((double) rig.node->phasor->sampleRate / (double) rig.node->phasor->getRate());

    silence (rig, wait);
    return impulseResponse (rig, length);
}

std::complex<double> responseAt (const std::vector<float>& impulseResponse, double frequency, double sampleRate)
{
    const auto w = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    std::complex<double> sum;

    // Direct sum of h[n]·e^(-jwn). Skipping zero samples only saves time on sparse responses.
    for (size_t n = 0; n < impulseResponse.size(); ++n)
        if (impulseResponse[n] != 0.0f)
            sum += (double) impulseResponse[n] * std::polar (1.0, -w * (double) n);

    return sum;
}

std::vector<float> magnitudeSpectrum (const std::vector<float>& impulseResponse, int order)
{
    juce::dsp::FFT fft (order);
    const auto size = (size_t) fft.getSize();
    std::vector<float> data (2 * size, 0.0f);
    // At most 2^order samples are copied and the rest stay zero. The buffer is twice the transform
    // size because JUCE's frequency-only transform works in place over 2·size floats.
    std::copy_n (impulseResponse.begin(), std::min (size, impulseResponse.size()), data.begin());
    fft.performFrequencyOnlyForwardTransform (data.data(), true);
    // Keeps bins DC to Nyquist: order 10 gives 513 values.
    data.resize (size / 2 + 1);
    return data;
}

std::vector<float> sine (double frequency, double sampleRate, int numSamples, float amplitude)
{
    std::vector<float> x ((size_t) numSamples);
    const auto w = juce::MathConstants<double>::twoPi * frequency / sampleRate;

    for (int n = 0; n < numSamples; ++n)
        x[(size_t) n] = amplitude * (float) std::sin (w * n);

    return x;
}

double toDb (double gain)
{
    // The floor makes zero gain read -240 dB rather than -infinity.
    return 20.0 * std::log10 (std::max (gain, 1.0e-12));
}

int peakIndex (const std::vector<float>& x, int from, int to)
{
    // An empty range returns from. Ties keep the earliest index.
    int best = from;

    for (int n = from; n < to; ++n)
        if (std::abs (x[(size_t) n]) > std::abs (x[(size_t) best]))
            best = n;

    return best;
}

int firstAbove (const std::vector<float>& x, float threshold, int from, int to)
{
    for (int n = from; n < to; ++n)
        if (std::abs (x[(size_t) n]) > threshold)
            return n;

    return to;
}
} // namespace nodemeasure
