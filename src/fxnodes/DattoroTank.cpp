#include "DattoroTank.h"

#include "KwFxNodeBlocks.h"

#include <cmath>

using namespace kw::fxnode;

namespace
{
// The tank runs stage by stage over stretches of at most this many samples: its nearest read
// behind a write is the right output tap, 127 samples into the second right delay, so within
// a stretch every read finds a sample written before the stretch began.
constexpr int maxStretch = 127;

// The larger of peak and the largest magnitude in x[0, n), kept in lanes the compiler can hold
// in vector registers.
float peakOf (const float* x, int n, float peak) noexcept
{
    constexpr int lanes = 8;
    float lane[lanes] {};
    int i = 0;

    for (; i + lanes <= n; i += lanes)
        for (int j = 0; j < lanes; ++j)
        {
            const auto a = std::abs (x[i + j]);
            lane[j] = lane[j] < a ? a : lane[j];
        }

    for (; i < n; ++i)
        peak = juce::jmax (peak, std::abs (x[i]));

    for (const auto m : lane)
        peak = juce::jmax (peak, m);

    return peak;
}
} // namespace

DattoroTank::DattoroTank()
{
    for (auto* apf : { &apfLeft, &apfRight })
        apf->makeDelayLine();
}

void DattoroTank::setDampingCutoff (float hz) noexcept
{
    // Kept just under half the rate: at or past it the one-pole's coefficient reaches 1 or
    // beyond and the state stops decaying (only at rates under 30 kHz).
    damping.setCutoff (juce::jmin (hz, 0.49f * damping.sampleRate));
}

void DattoroTank::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    sampleRate = newSpec.sampleRate;
    const auto increment = (float) (0.1 / sampleRate);

    modApfLeft.sampleRate = modApfRight.sampleRate = (float) sampleRate;
    modApfLeft.setLengthInSamples (683);
    modApfRight.setLengthInSamples (929);

    for (auto* apf : { &modApfLeft, &modApfRight })
    {
        apf->gain = 0.7f;
        apf->increment = increment;
    }

    apfLeft.sampleRate = apfRight.sampleRate = (float) sampleRate;
    apfLeft.gain = apfRight.gain = 0.51f;
    apfLeft.setLengthInSamples (1801);
    apfRight.setLengthInSamples (2657);

    firstLeft.allocate (4451);
    firstRight.allocate (4217);
    secondLeft.allocate (3719);
    secondRight.allocate (3163);

    damping.prepare (juce::jmax ((float) sampleRate, 1000.0f));
    setDampingCutoff (6500.0f);

    prepareRamp (decayRamp, sampleRate, 0.0007);
    prepareRamp (dampingRamp, sampleRate, 0.0004);
    decayRamp.setCurrentAndTargetValue (initialDecay);

    reset();
}

void DattoroTank::reset()
{
    modApfLeft.reset();
    modApfRight.reset();
    apfLeft.reset();
    apfRight.reset();

    for (auto* d : { &firstLeft, &firstRight, &secondLeft, &secondRight })
        d->clear();

    damping.reset();
    leftEnd = rightEnd = 0.0f;
    lastPeak = 0.0f;
}

void DattoroTank::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto& block = context.getOutputBlock();
    const auto numSamples = (int) block.getNumSamples();

    if (numSamples <= 0 || block.getNumChannels() < 2)
        return;

    // A ramp too short to take a step (at very low rates) jumps; the filter follows.
    if (dampingRamp.isSmoothing() || dampingRamp.getTargetValue() != appliedDamping)
    {
        appliedDamping = dampingRamp.getNextValue();
        const auto top = juce::jmin (15000.0f, 0.5f * damping.sampleRate);
        setDampingCutoff ((top - 200.0f) * appliedDamping + 200.0f);
    }

    const auto decay = decayRamp.getNextValue();

    auto* out0 = block.getChannelPointer (0);
    auto* out1 = block.getChannelPointer (1);
    auto peak = 0.0f;
    // The loop's ends and the damping's states in locals for the block (see OnePoleBlock).
    kw::kwdsp::OnePoleBlock<float> damp (damping);
    auto endLeft = leftEnd, endRight = rightEnd;

    for (int done = 0; done < numSamples; done += maxStretch)
    {
        const auto n = juce::jmin (maxStretch, numSamples - done);
        auto* const in0 = out0 + done;
        auto* const in1 = out1 + done;

        peak = peakOf (in0, n, peakOf (in1, n, peak));

        // Each branch takes the other's end of the sample before; those ends leave the
        // second delays a whole line after they entered, before this stretch.
        float left[maxStretch], right[maxStretch], endsC[maxStretch], endsD[maxStretch];
        secondLeft.readRun (3719, endsC, n);
        secondRight.readRun (3163, endsD, n);

        left[0] = in0[0] + endRight;
        right[0] = in1[0] + endLeft;
        for (int i = 1; i < n; ++i)
        {
            left[i] = in0[i] + endsD[i - 1] * decay;
            right[i] = in1[i] + endsC[i - 1] * decay;
        }
        endLeft = endsC[n - 1] * decay;
        endRight = endsD[n - 1] * decay;

        // The taps, all from before the stretch (the nearest is 127 samples back).
        float tap[maxStretch];
        auto addTap = [&] (const Delay& line, int back, float* sum, float sign)
        {
            line.readRun (back, tap, n);
            if (sign > 0.0f)
                for (int i = 0; i < n; ++i)
                    sum[i] += tap[i];
            else
                for (int i = 0; i < n; ++i)
                    sum[i] -= tap[i];
        };

        firstRight.readRun (263, in0, n);
        addTap (firstRight, 2971, in0, 1.0f);
        addTap (secondRight, 1997, in0, 1.0f);
        addTap (firstLeft, 1987, in0, -1.0f);
        addTap (secondLeft, 1063, in0, -1.0f);

        firstLeft.readRun (353, in1, n);
        addTap (firstLeft, 3623, in1, 1.0f);
        addTap (secondLeft, 2671, in1, 1.0f);
        addTap (firstRight, 2111, in1, -1.0f);
        addTap (secondRight, 127, in1, -1.0f);

        for (int i = 0; i < n; ++i)
        {
            in0[i] *= 0.6f;
            in1[i] *= 0.6f;
        }

        float damped0[maxStretch], damped1[maxStretch];
        firstLeft.readRun (4451, damped0, n);
        firstRight.readRun (4217, damped1, n);

        // The stages that go a sample at a time in one loop, so that the damping's recursion
        // overlaps the allpasses' work.
        auto modLeft = modApfLeft.startRun(), modRight = modApfRight.startRun();
        for (int i = 0; i < n; ++i)
        {
            left[i] = modLeft.processSample (left[i]);
            right[i] = modRight.processSample (right[i]);
            damped0[i] = decay * damp.lowPass (0, damped0[i]);
            damped1[i] = decay * damp.lowPass (1, damped1[i]);
        }
        modApfLeft.endRun (modLeft);
        modApfRight.endRun (modRight);

        firstLeft.writeRun (left, n);
        firstRight.writeRun (right, n);

        apfLeft.process (damped0, n);
        apfRight.process (damped1, n);
        secondLeft.writeRun (damped0, n);
        secondRight.writeRun (damped1, n);

        peak = peakOf (left, n, peakOf (right, n, peak));
        peak = peakOf (damped0, n, peakOf (damped1, n, peak));
    }

    damp.store (damping);
    leftEnd = endLeft;
    rightEnd = endRight;
    if (std::abs (leftEnd) <= 1.0e-8f)
        leftEnd = 0.0f;
    if (std::abs (rightEnd) <= 1.0e-8f)
        rightEnd = 0.0f;

    lastPeak = peak;
}
