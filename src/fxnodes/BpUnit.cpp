/*
 * Runs a two-channel state-variable band-pass whose centre glides each sample towards the target
 * frequency through a one-pole smoother, recomputing its coefficients from a tan table only every
 * 32 samples. Integrator states and the glide position persist across blocks; reset clears them
 * and jumpTo places the glide directly.
 */
#include "BpUnit.h"

namespace
{
constexpr float damping = 0.17f;
constexpr int coefficientInterval = 32;
} // namespace

BpUnit::BpUnit()
{
    tanTable.initialise ([] (float x) { return std::tan (x); }, 128);
}

void BpUnit::setSampleRate (float newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    invSampleRate = 1.0f / newSampleRate;
}

void BpUnit::reset() noexcept
{
    ic1[0] = ic1[1] = 0.0f;
    ic2[0] = ic2[1] = 0.0f;
    smoothedFrequency = 0.0f;
}

void BpUnit::jumpTo (float frequency) noexcept
{
    smoothedFrequency = kwnode::limit (frequency, 0.0f, sampleRate);
}

void BpUnit::processBlock (const juce::dsp::AudioBlock<float>& input, juce::dsp::AudioBlock<float>& output,
                           float frequency, int numSamples, float) noexcept
{
    const auto numChannels = juce::jmin ((int) input.getNumChannels(), (int) output.getNumChannels(), 2);
    numSamples = juce::jmin (numSamples, (int) input.getNumSamples(), (int) output.getNumSamples());

    // The gap to the target halves once per smoothingTime: at 44.1 kHz, 0.693147 / 661.5 ≈ 0.00105
    // per sample.
    smoothingCoef = 0.693147f / juce::jmax (smoothingTime * sampleRate, 1.0f);
    const auto target = kwnode::limit (frequency, 0.0f, sampleRate);
    auto f = smoothedFrequency;
    // Restarting the count makes the first sample of every block recompute the coefficients.
    sampleCounter = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        f += (target - f) * smoothingCoef;

        if (sampleCounter == 0)
        {
            // The table ends at 1, so a centre above sampleRate / pi is held there.
            const auto g = tanTable (f * juce::MathConstants<float>::pi * invSampleRate);
            a1 = 1.0f / (1.0f + g * (g + damping));
            a2 = g * a1;
            a3 = g * a2;
        }

        if (++sampleCounter == coefficientInterval)
            sampleCounter = 0;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto x = input.getChannelPointer ((size_t) ch)[i];
            const auto d = x - ic2[ch];
            const auto bp = a1 * ic1[ch] + a2 * d;
            const auto lp = ic2[ch] + a2 * ic1[ch] + a3 * d;
            // Trapezoidal integrator update: each state moves to twice its output minus its old
            // value.
            ic1[ch] = 2.0f * bp - ic1[ch];
            ic2[ch] = 2.0f * lp - ic2[ch];
            output.getChannelPointer ((size_t) ch)[i] = bp;
        }
    }

    smoothedFrequency = f;

    // Near-zero states are flushed so a decaying filter settles at exactly zero.
    for (auto* state : { ic1, ic2 })
        for (int ch = 0; ch < 2; ++ch)
            if (std::abs (state[ch]) <= 1.0e-8f)
                state[ch] = 0.0f;
}
