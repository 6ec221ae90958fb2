#include "DattoroTank.h"

#include "dsp/KwFxNodeBlocks.h"
#include "dsp/KwWideVectors.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

using namespace kw::fxnode;

namespace
{
// The larger of peak and the largest magnitude in x[0, n). A magnitude's bits order as its
// value does, and integer maxima run as vector arithmetic where float ones would not; NaN is
// passed over, as a float comparison would.
float peakOf (const float* x, int n, float peak) noexcept
{
    constexpr std::int32_t magnitudeBits = 0x7fffffff, infinityBits = 0x7f800000;
    std::int32_t largest = 0;

    for (int i = 0; i < n; ++i)
    {
        std::int32_t bits;
        std::memcpy (&bits, x + i, sizeof (bits));
        bits &= magnitudeBits;
        bits = bits > infinityBits ? 0 : bits;
        largest = bits > largest ? bits : largest;
    }

    float magnitude;
    std::memcpy (&magnitude, &largest, sizeof (magnitude));
    return juce::jmax (peak, magnitude);
}

// One output channel: 0.6 (((p1 + p2) + p3) - m1) - m2, taps summed in the order they always
// were, so the sum is the same to the bit.
void sumTaps (float* __restrict out, const float* __restrict p1, const float* __restrict p2,
              const float* __restrict p3, const float* __restrict m1, const float* __restrict m2, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = 0.6f * (p1[i] + p2[i] + p3[i] - m1[i] - m2[i]);
}

// Where a modulated allpass's delay changes within a stretch, starting from the delay it held
// before, so that its allpass can run a row at a time between the changes.
struct DelayChanges
{
    using Run = ModulatedAPF_For_Reverb<float>::Run;

    explicit DelayChanges (const Run& run) noexcept { add (0, run); }

    void add (int at, const Run& run) noexcept
    {
        // A change on the stretch's first sample replaces the delay held before it.
        if (at == 0)
            count = 0;

        jassert (count < maxChanges);
        changes[count++] = { at, run.whole, run.fraction };
    }

    void allpass (Run& run, float* data, int n) const noexcept
    {
        for (int k = 0; k < count; ++k)
        {
            const auto end = k + 1 < count ? changes[k + 1].at : n;
            run.whole = changes[k].whole;
            run.fraction = changes[k].fraction;
            run.allpass (data + changes[k].at, end - changes[k].at);
        }
    }

    // The delay changes every 64 samples; a stretch is at most 127.
    static constexpr int maxChanges = 4;
    struct Change
    {
        int at, whole;
        float fraction;
    };
    Change changes[maxChanges];
    int count = 0;
};

// A branch's input: the diffused sample plus the other branch's end of the sample before,
// that end scaled by the decay.
void addEnds (float* __restrict out, const float* __restrict in, const float* __restrict ends, float decay,
              int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = in[i] + ends[i] * decay;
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
    modApfLeft.setLengthInSamples (leftBranch.modulatedAllpass);
    modApfRight.setLengthInSamples (rightBranch.modulatedAllpass);

    for (auto* apf : { &modApfLeft, &modApfRight })
    {
        apf->gain = 0.7f;
        apf->increment = increment;
    }

    apfLeft.sampleRate = apfRight.sampleRate = (float) sampleRate;
    apfLeft.gain = apfRight.gain = 0.51f;
    apfLeft.setLengthInSamples (leftBranch.allpass);
    apfRight.setLengthInSamples (rightBranch.allpass);

    firstLeft.allocate (leftBranch.firstDelay);
    firstRight.allocate (rightBranch.firstDelay);
    secondLeft.allocate (leftBranch.secondDelay);
    secondRight.allocate (rightBranch.secondDelay);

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
    if (kw::kwdsp::hasWideVectors)
        processWide (context);
    else
        processAnyWidth (context, nullptr);
}

void DattoroTank::processWithInput (const juce::dsp::ProcessContextReplacing<float>& context, DattoroDiffuser& input)
{
    if (context.getOutputBlock().getNumChannels() < 2 || ! input.canRunInStretches())
    {
        input.process (context);
        process (context);
    }
    else if (kw::kwdsp::hasWideVectors)
    {
        processWideWithInput (context, input);
    }
    else
    {
        processAnyWidth (context, &input);
    }
}

KW_WIDE_VECTOR_CODE void DattoroTank::processWide (const juce::dsp::ProcessContextReplacing<float>& context)
{
    processAnyWidth (context, nullptr);
}

KW_WIDE_VECTOR_CODE void DattoroTank::processWideWithInput (const juce::dsp::ProcessContextReplacing<float>& context,
                                                            DattoroDiffuser& input)
{
    processAnyWidth (context, &input);
}

void DattoroTank::processAnyWidth (const juce::dsp::ProcessContextReplacing<float>& context, DattoroDiffuser* input)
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

    auto modLeft = modApfLeft.startRun(), modRight = modApfRight.startRun();
    std::optional<DattoroDiffuser::InputRun> inputRun;
    if (input != nullptr)
        inputRun.emplace (input->startInput (block));

    for (int done = 0; done < numSamples; done += maxStretch)
    {
        const auto n = juce::jmin (maxStretch, numSamples - done);
        auto* const in0 = out0 + done;
        auto* const in1 = out1 + done;

        // What goes a sample at a time shares one loop: the damping's recursion and the
        // modulated allpasses' LFOs, noting where each allpass's delay changes, and the input
        // stage's band limit when it runs here. None of it waits for this stretch's input: the
        // damping reads ends written before the stretch.
        const auto* const endsA = firstLeft.behind (leftBranch.firstDelay);
        const auto* const endsB = firstRight.behind (rightBranch.firstDelay);
        float damped0[maxStretch], damped1[maxStretch];
        DelayChanges changesLeft (modLeft), changesRight (modRight);

        const auto sampleLoop = [&] (auto&& alongside) noexcept
        {
            for (int i = 0; i < n; ++i)
            {
                alongside (done + i);

                if (modLeft.advance())
                    changesLeft.add (i, modLeft);
                if (modRight.advance())
                    changesRight.add (i, modRight);

                damped0[i] = decay * damp.lowPass (0, endsA[i]);
                damped1[i] = decay * damp.lowPass (1, endsB[i]);
            }
        };

        if (inputRun)
        {
            // A copy for the loop: written through no pointer, its states stay in registers.
            auto run = *inputRun;
            sampleLoop ([&run] (int i) noexcept { run.step (i); });
            input->diffuse (run, done, n);
            inputRun.emplace (run);
        }
        else
        {
            sampleLoop ([] (int) noexcept {});
        }

        peak = peakOf (in0, n, peakOf (in1, n, peak));

        // Each branch takes the other's end of the sample before; those ends left the second
        // delays a whole line after they entered, before this stretch.
        const auto* const endsC = secondLeft.behind (leftBranch.secondDelay);
        const auto* const endsD = secondRight.behind (rightBranch.secondDelay);
        float left[maxStretch], right[maxStretch];
        left[0] = in0[0] + endRight;
        right[0] = in1[0] + endLeft;
        addEnds (left + 1, in0 + 1, endsD, decay, n - 1);
        addEnds (right + 1, in1 + 1, endsC, decay, n - 1);
        endLeft = endsC[n - 1] * decay;
        endRight = endsD[n - 1] * decay;

        // The outputs, from taps all written before the stretch (the nearest is 127 back).
        sumTaps (in0, firstRight.behind (263), firstRight.behind (2971), secondRight.behind (1997),
                 firstLeft.behind (1987), secondLeft.behind (1063), n);
        sumTaps (in1, firstLeft.behind (353), firstLeft.behind (3623), secondLeft.behind (2671),
                 firstRight.behind (2111), secondRight.behind (127), n);

        // Then the allpasses a row at a time, between those changes.
        changesLeft.allpass (modLeft, left, n);
        changesRight.allpass (modRight, right, n);

        firstLeft.write (left, n);
        firstRight.write (right, n);

        apfLeft.process (damped0, n);
        apfRight.process (damped1, n);
        secondLeft.write (damped0, n);
        secondRight.write (damped1, n);

        peak = peakOf (left, n, peakOf (right, n, peak));
        peak = peakOf (damped0, n, peakOf (damped1, n, peak));
    }

    if (input != nullptr && inputRun)
        input->endInput (*inputRun);
    modApfLeft.endRun (modLeft);
    modApfRight.endRun (modRight);
    damp.store (damping);
    leftEnd = endLeft;
    rightEnd = endRight;
    if (std::abs (leftEnd) <= 1.0e-8f)
        leftEnd = 0.0f;
    if (std::abs (rightEnd) <= 1.0e-8f)
        rightEnd = 0.0f;

    lastPeak = peak;
}
