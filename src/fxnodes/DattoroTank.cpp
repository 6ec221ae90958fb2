#include "DattoroTank.h"

#include "dsp/KwFxNodeBlocks.h"

#include <cmath>

using namespace kw::fxnode;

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
    // Every allpass and delay's moving state in locals for the block as well.
    auto modLeft = modApfLeft.startRun(), modRight = modApfRight.startRun();
    auto allLeft = apfLeft.startRun(), allRight = apfRight.startRun();
    auto lineA = firstLeft.startRun(), lineB = firstRight.startRun();
    auto lineC = secondLeft.startRun(), lineD = secondRight.startRun();

    for (int i = 0; i < numSamples; ++i)
    {
        const auto in0 = out0[i];
        const auto in1 = out1[i];

        const auto zL = modLeft.processSample (in0 + endRight);
        const auto zR = modRight.processSample (in1 + endLeft);

        const auto t = lineA.read (4451);
        const auto a353 = lineA.read (353);
        const auto a3623 = lineA.read (3623);
        const auto a1987 = lineA.read (1987);
        lineA.write (zL);

        const auto u = lineB.read (4217);
        const auto b263 = lineB.read (263);
        const auto b2971 = lineB.read (2971);
        const auto b2111 = lineB.read (2111);
        lineB.write (zR);

        const auto yL = allLeft.processSample (decay * damp.lowPass (0, t));
        const auto yR = allRight.processSample (decay * damp.lowPass (1, u));

        const auto pL = lineC.read (3719);
        const auto c1063 = lineC.read (1063);
        const auto c2671 = lineC.read (2671);
        lineC.write (yL);

        const auto qR = lineD.read (3163);
        const auto d127 = lineD.read (127);
        const auto d1997 = lineD.read (1997);
        lineD.write (yR);

        endLeft = pL * decay;
        endRight = qR * decay;

        out0[i] = 0.6f * (b263 + b2971 + d1997 - a1987 - c1063);
        out1[i] = 0.6f * (a353 + a3623 + c2671 - b2111 - d127);

        peak = juce::jmax (peak, std::abs (in0), std::abs (in1),
                           juce::jmax (std::abs (zL), std::abs (zR), std::abs (yL), std::abs (yR)));
    }

    damp.store (damping);
    modApfLeft.endRun (modLeft);
    modApfRight.endRun (modRight);
    apfLeft.endRun (allLeft);
    apfRight.endRun (allRight);
    firstLeft.endRun (lineA);
    firstRight.endRun (lineB);
    secondLeft.endRun (lineC);
    secondRight.endRun (lineD);
    leftEnd = endLeft;
    rightEnd = endRight;
    if (std::abs (leftEnd) <= 1.0e-8f)
        leftEnd = 0.0f;
    if (std::abs (rightEnd) <= 1.0e-8f)
        rightEnd = 0.0f;

    lastPeak = peak;
}
