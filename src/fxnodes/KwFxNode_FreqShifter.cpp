/*
 * Frequency shifter at block rate. Each block the shift ramp takes one step, which sets the
 * oscillator frequency. Per-sample phases go into the phasor's phase block and become cosine and
 * sine values through lookup tables. Each input channel is copied into two branches of two allpass
 * sections each, and the branch products with cosine and sine are combined with the sideband mix
 * and gain. prepare must run first: it sizes the branch blocks and sets the ramps. Section states
 * carry over from block to block until reset or prepare clears them.
 */
#include "KwFxNode_FreqShifter.h"

#include "dsp/KwFxNodeBlocks.h"

#include <cmath>

using namespace kw::fxnode;

// Transposed direct form II with k = {a, b, 1, b, a}. The two states per channel are loaded into
// locals and stored back afterwards, so the next block continues the same filter; channel must be
// 0 or 1.
void BqForHilbert::process (float* data, int channel, int numSamples) noexcept
{
    auto a = s1[channel];
    auto b = s2[channel];

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = data[i];
        const auto y = k[0] * x + a;
        a = k[1] * x - k[3] * y + b;
        b = k[2] * x - k[4] * y;
        data[i] = y;
    }

    s1[channel] = a;
    s2[channel] = b;
}

void BqForHilbert::reset() noexcept
{
    s1[0] = s1[1] = s2[0] = s2[1] = 0.0f;
}

// Called after each block so states that have decayed to 1e-8 or less become exact zeros instead
// of lingering once the input stops.
void BqForHilbert::snapToZero() noexcept
{
    for (auto* s : { &s1[0], &s1[1], &s2[0], &s2[1] })
        if (std::abs (*s) <= 1.0e-8f)
            *s = 0.0f;
}

KwFxNode_FreqShifter::KwFxNode_FreqShifter()
{
    constexpr auto twoPi = juce::MathConstants<float>::twoPi;

    cosineTable.initialise ([] (float p) { return std::cos (twoPi * p); }, 0.0f, 2.0f, 256);
    // cos(2π(p − 0.25)) equals sin(2πp); for example p = 0.25 gives q = 0 and a value of 1.
    // Wrapping negative q adds a whole period, so the value is unchanged.
    sineTable.initialise ([] (float p)
                          {
                              auto q = p - 0.25f;
                              if (q < 0.0f)
                                  q += 1.0f;
                              return std::cos (twoPi * q);
                          },
                          0.0f, 2.0f, 256);
}

KwFxNode_FreqShifter::~KwFxNode_FreqShifter() = default;

void KwFxNode_FreqShifter::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    const auto fs = spec.sampleRate;

    // Only its phase block is used; the phasor itself does not run here.
    createPhasor (spec);

    oscSampleRate = (float) fs;
    oscInvSampleRate = 1.0f / oscSampleRate;
    prepareRamp (oscSpeedRamp, fs, 0.01);
    // Recomputed for the new rate while keeping the current oscillator frequency.
    oscIncrement = oscFrequency / oscSampleRate;

    for (auto& s : sections)
        s.reset();

    // The sections hold states for two channels; blocks of one or two are served.
    branchA = juce::dsp::AudioBlock<float> (branchDataA, 2, spec.maximumBlockSize);
    branchB = juce::dsp::AudioBlock<float> (branchDataB, 2, spec.maximumBlockSize);
    branchA.clear();
    branchB.clear();

    prepareRamp (shiftRamp, fs, 0.0001);
    prepareRamp (nsbRamp, fs, 0.0009);
    prepareRamp (gainRamp, fs, 0.001);
}

void KwFxNode_FreqShifter::reset()
{
    for (auto& s : sections)
        s.reset();
}

float KwFxNode_FreqShifter::shiftHz (float position) noexcept
{
    const auto hz = 1000.0f * lawE (std::abs (2.0f * position - 1.0f));
    return position < 0.5f ? -hz : hz;
}

void KwFxNode_FreqShifter::processBlock (const juce::dsp::ProcessContextReplacing<float>& context,
                                         juce::dsp::AudioBlock<float>& modSignals,
                                         const ParamData& paramData,
                                         const ModActiveFlags& modActive,
                                         int numSamples)
{
    juce::ScopedNoDenormals noDenormals;

    auto& block = context.getOutputBlock();
    numSamples = juce::jmin (numSamples, (int) block.getNumSamples());
    // At most two channels, because the sections and branch blocks only hold two.
    const auto numChannels = juce::jmin ((int) block.getNumChannels(), 2, (int) branchA.getNumChannels());

    // A null phasor means prepare has not run yet, so there is no phase block to write into.
    if (numSamples <= 0 || phasor == nullptr)
        return;

    const KnobControls control (paramData, modActive, modSignals, numSamples);

    shiftRamp.setTargetValue (control (1, 0.0001f, 0.999999f));
    nsbRamp.setTargetValue (control (2, 0.0001f, 0.999999f));
    gainRamp.setTargetValue (juce::Decibels::decibelsToGain (12.0f * control (3, 0.0001f, 0.999999f)));
    // Only the shift ramp is started at its target on the first block; the sideband and gain ramps
    // glide from their initial values.
    startAtTargetOnFirstBlock (shiftRamp, firstBlock);
    firstBlock = false;

    // A ramp too short to take a step (at low sample rates) jumps to its target; the
    // oscillator follows the jump too.
    const auto shiftMoves = shiftRamp.isSmoothing() || shiftRamp.getTargetValue() != appliedShift;

    if (shiftMoves)
    {
        // The shift ramp is read once per block, so the frequency changes in block steps.
        // oscSpeedRamp then glides the per-sample speed toward the new magnitude, and oscFalling
        // supplies the direction.
        appliedShift = shiftRamp.getNextValue();
        oscFrequency = shiftHz (appliedShift);
        oscFalling = oscFrequency < 0.0f;
        oscSpeedRamp.setTargetValue (std::abs (oscFrequency));
        oscIncrement = oscFrequency / oscSampleRate;
    }

    auto wet = block.getSubBlock (0, (size_t) numSamples);
    // Scaled down by 0.25 on entry and back up by 4 at the output.
    wet.multiplyBy (0.25f);

    // Channel 0 first holds the raw phases and is then overwritten with the cosine values; channel
    // 1 receives the sine values.
    auto* cosine = phaseBlock.getChannelPointer (0);
    auto* sine = phaseBlock.getChannelPointer (1);

    for (int i = 0; i < numSamples; ++i)
    {
        // The phase is stored before it advances, so the first sample of a block uses the phase
        // where the previous block ended.
        cosine[i] = oscPhase;

        if (oscSpeedRamp.isSmoothing())
        {
            const auto step = oscSpeedRamp.getNextValue() * oscInvSampleRate;
            oscPhase += oscFalling ? -step : step;
        }
        else
        {
            oscPhase += oscIncrement;
        }

        // Keeps the phase in 0..1, for example 0.98 + 0.03 = 1.01 becomes 0.01. Because the test
        // is strict, a phase of exactly 1.0 is left as it is.
        while (oscPhase > 1.0f)
            oscPhase -= 1.0f;
        while (oscPhase < 0.0f)
            oscPhase += 1.0f;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        // Clamped so the unchecked table lookups never leave the 0..2 range the tables were built
        // for.
        const auto p = juce::jlimit (0.0f, 2.0f, cosine[i]);
        cosine[i] = cosineTable.processSampleUnchecked (p);
        sine[i] = sineTable.processSampleUnchecked (p);
    }

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* in = wet.getChannelPointer ((size_t) ch);
        auto* a = branchA.getChannelPointer ((size_t) ch);
        auto* b = branchB.getChannelPointer ((size_t) ch);

        juce::FloatVectorOperations::copy (a, in, numSamples);
        juce::FloatVectorOperations::copy (b, in, numSamples);
        // Sections 0 and 1 form chain A and sections 2 and 3 form chain B, each filtering in place
        // with the state for this channel.
        sections[0].process (a, ch, numSamples);
        sections[1].process (a, ch, numSamples);
        sections[2].process (b, ch, numSamples);
        sections[3].process (b, ch, numSamples);
    }

    for (auto& s : sections)
        s.snapToZero();

    for (int i = 0; i < numSamples; ++i)
    {
        // a + b and a − b are the two sidebands. With a = 0.5, b = 0.2 and nsb = 0.5: 0.7·0.7 +
        // 0.7·0.3·0.5 = 0.595. At nsb = 1 the sum becomes 1.4·a, leaving only the cosine product.
        const auto nsb = nsbRamp.getNextValue();
        const auto gain = gainRamp.getNextValue();

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto a = branchA.getChannelPointer ((size_t) ch)[i] * cosine[i];
            const auto b = branchB.getChannelPointer ((size_t) ch)[i] * sine[i];
            const auto out = 0.7f * (a + b) + 0.7f * (a - b) * nsb;
            wet.getChannelPointer ((size_t) ch)[i] = out * 4.0f * gain;
        }
    }
}

// Nothing is restored from the stored knob state; the ramps keep their own values.
void KwFxNode_FreqShifter::setCurParamState (std::array<float, 5>, std::array<float, 4>) {}
