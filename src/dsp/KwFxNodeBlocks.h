#pragma once

#include "KwFxUnitProcBase.h"
#include "KwSlide.h"
#include "OnePoleLp.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>

// Small pieces every effect node shares: how a knob meets its modulation, the block-rate
// ramp, the exponential frequency map, the fast exponential laws, the feedback saturator and
// the delay-time laws of the delay family. Everything here is audio-thread safe: no
// allocation, no locks.
namespace kw::fxnode
{

//==============================================================================
// Controls

// Largest modulation offset of a block; the nodes let a knob follow the peak of its
// modulation, read once per block.
inline float blockMax (const float* modulation, int numSamples) noexcept
{
    return numSamples > 0 ? juce::FloatVectorOperations::findMaximum (modulation, numSamples) : 0.0f;
}

// A knob moved by the block maximum of its modulation channel when that channel is live.
// The caller applies the node's own limits, which differ between the two cases.
inline float knobPlusBlockMax (float knob, bool modulated, const float* modulation, int numSamples) noexcept
{
    return modulated ? knob + blockMax (modulation, numSamples) : knob;
}

// The usual rule: modulated, knob + block maximum limited to [modLo, modHi]; otherwise the
// plain knob limited to [lo, hi].
inline float modulatedKnob (float knob, bool modulated, const float* modulation, int numSamples,
                            float modLo, float modHi, float lo, float hi) noexcept
{
    return modulated ? juce::jlimit (modLo, modHi, knob + blockMax (modulation, numSamples))
                     : juce::jlimit (lo, hi, knob);
}

// A node's knobs as this block reads them: knob k (1 to 4) moved by the block maximum of its
// modulation and limited to [modLo, modHi] while its channel is live, else limited to [0, 1].
class KnobControls
{
public:
    KnobControls (const ParamData& params, const ModActiveFlags& active, const juce::dsp::AudioBlock<float>& modulation,
                  int numSamples) noexcept
        : paramData (params), modActive (active), modSignals (modulation), blockLength (numSamples)
    {
    }

    float operator() (int k, float modLo, float modHi) const noexcept
    {
        const auto index = (size_t) (k - 1);
        return modulatedKnob (paramData.knob (k), modActive[index], modSignals.getChannelPointer (index), blockLength,
                              modLo, modHi, 0.0f, 1.0f);
    }

private:
    const ParamData& paramData;
    const ModActiveFlags& modActive;
    const juce::dsp::AudioBlock<float>& modSignals;
    const int blockLength;
};

//==============================================================================
// Block-rate linear ramp

// The framework's linear smoother: a new target restarts the ramp from the current value,
// an unchanged target is ignored, and a ramp of no steps jumps. The nodes advance most of
// them once per block, so the length counts blocks, not samples.
using BlockRamp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

// Length floor (seconds x sample rate) in double precision; the ramp settles on its target.
inline void prepareRamp (BlockRamp& ramp, double sampleRate, double seconds) noexcept
{
    ramp.reset ((int) std::floor (seconds * sampleRate));
}

// Advances a ramp by one step and tells whether it was still moving before the step.
inline bool advanceRamp (BlockRamp& ramp, float& value) noexcept
{
    const bool moving = ramp.isSmoothing();
    value = ramp.getNextValue();
    return moving;
}

// On a node's first block a ramp stands at its target at once: the node starts at its knobs
// rather than gliding there over a number of blocks that nobody heard, which would make its
// first seconds depend on the host's block size.
inline void startAtTargetOnFirstBlock (BlockRamp& ramp, bool firstBlock) noexcept
{
    if (firstBlock)
        ramp.setCurrentAndTargetValue (ramp.getTargetValue());
}

// Every channel times the ramp's value, one step per sample.
inline void applyRampPerSample (BlockRamp& ramp, juce::dsp::AudioBlock<float>& block, int numChannels,
                                int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto gain = ramp.getNextValue();

        for (int ch = 0; ch < numChannels; ++ch)
            block.getChannelPointer ((size_t) ch)[i] *= gain;
    }
}

//==============================================================================
// Preparation shared by several nodes (allocating: prepare only, once the node knows its sample rate and block size)

// The one-pole pair as a tone stage: a high-pass from 20 Hz up to hpHighest and a low-pass from
// lpLowest up to lpHighest, both kept below half the rate.
inline void prepareToneFilters (KwFxUnitProcBase& node, float lpLowest, float lpHighest, float hpHighest)
{
    node.createOnePole (node.spec);
    const auto halfRate = 0.5f * (float) node.spec.sampleRate;
    node.lpFreqMin = lpLowest;
    node.lpFreqMax = juce::jmax (juce::jmin (lpHighest, halfRate), lpLowest);
    node.hpFreqMin = 20.0f;
    node.hpFreqMax = juce::jmax (juce::jmin (hpHighest, halfRate), 20.0f);
}

// The compressor's and the gate's: the slide's block as detector scratch, threshold and make-up
// ramps of 1 ms, attack and release ramps of 2 ms.
inline void prepareDynamics (KwFxUnitProcBase& node, BlockRamp& threshold, BlockRamp& makeUp, BlockRamp& attack,
                             BlockRamp& release)
{
    node.createSmoother (node.spec, 0.1f);
    prepareRamp (threshold, node.spec.sampleRate, 0.001);
    prepareRamp (makeUp, node.spec.sampleRate, 0.001);
    prepareRamp (attack, node.spec.sampleRate, 0.002);
    prepareRamp (release, node.spec.sampleRate, 0.002);
}

// What the dynamics nodes detect: per sample the magnitude of the larger of the two samples (not
// the larger magnitude: of two negative samples the one nearer zero counts), or of the one
// channel when right is null.
inline void largerSampleMagnitude (float* detector, const float* left, const float* right, int numSamples) noexcept
{
    if (right != nullptr)
    {
        juce::FloatVectorOperations::max (detector, left, right, numSamples);
        juce::FloatVectorOperations::abs (detector, detector, numSamples);
    }
    else
    {
        juce::FloatVectorOperations::abs (detector, left, numSamples);
    }
}

//==============================================================================
// Mappings and laws

// The framework's [4/4] Pade exponential in single precision; close to exp near 0.
inline float fastExp (float y) noexcept
{
    return juce::dsp::FastMathApproximations::exp (y);
}

// Law E: 0..1 onto 0..1 with the curve of (20^x - 1) / 19. E(1) is about 0.99896.
inline float lawE (float x) noexcept
{
    constexpr float lnTwenty = 2.9957323f;
    return (fastExp (lnTwenty * x) - 1.0f) / 19.0f;
}

// Position 0..1 onto lo..hi, evenly in log frequency.
inline float expRangeMap (float position, float lo, float hi) noexcept
{
    const auto logLo = std::log (lo);
    return std::exp (logLo + (std::log (hi) - logLo) * position);
}

// Cutoff of a delay's loop filter from its position; the limits keep the position off the
// exact ends of the range.
inline void setCutoffFromPosition (kw::kwdsp::OnePoleLp<float>& filter, float position, float lo, float hi) noexcept
{
    filter.setCutoff (expRangeMap (juce::jlimit (0.00001f, 0.999999f, position), lo, hi));
}

// Rational soft limiter of every feedback path: odd, slope about 1.0043 at 0, 0.7618 at 1,
// approaching +-B/E (about 1.0081) for large inputs. Close to tanh but cheaper, and it is this
// curve the loops were tuned with.
inline float feedbackSaturator (float m) noexcept
{
    constexpr float a = 2.4555075f;
    constexpr float b = 0.82122666f;
    constexpr float c = 0.89322984f;
    constexpr float d = 2.4450665f;
    constexpr float e = 0.81464273f;

    const auto absM = std::abs (m);
    const auto m2 = m * m;
    return m * (a + a * absM + m2 * (c + b * absM)) / (d + (m2 + d) * std::abs (m + e * m * absM));
}

//==============================================================================
// Delay times

constexpr float minDelayTime = 0.03f;
constexpr float maxDelayTime = 1.0f;
// Upper limit of a modulated delay time.
constexpr float maxModulatedDelayTime = 0.999999f;
constexpr int numDelayDivisions = 22;

// Free time of a time knob: 0.03 s at 0 (within the error of the fast exponential) to
// exactly 1 s at 1.
inline float freeDelayTime (float knob) noexcept
{
    constexpr float lnOneOverMinTime = 3.5065579f; // ln (1 / 0.03)
    return fastExp (lnOneOverMinTime * (knob - 1.0f));
}

// Note value picked by a synced time knob: 21 (1/128) at 0 up to 0 (1/1) at 1.
inline int delayDivisionIndex (float knob) noexcept
{
    const auto scaled = std::floor (knob * 21.9999f);

    // Outside the knob range the index would leave the table; keep the cast defined.
    if (! (scaled >= -1.0f && scaled <= 22.0f))
        return -1;

    return (int) (21.0f - scaled);
}

// 60 x the note's length in beats; triplets use 0.666, not 2/3.
inline float delayDivisionBeatSeconds (int index) noexcept
{
    static constexpr std::array<float, numDelayDivisions> table {
        240.0f, 180.0f, 159.84f, 120.0f, 90.0f, 79.92f, 60.0f, 45.0f, 39.96f, 30.0f, 22.5f,
        19.98f, 15.0f, 11.25f, 9.99f, 7.5f, 5.625f, 4.995f, 3.75f, 2.8125f, 2.4975f, 1.875f
    };

    return index >= 0 && index < numDelayDivisions ? table[(size_t) index] : 0.0f;
}

// Synced time at the host tempo, limited to 0.03..1 s. A tempo that is no number gives the
// shortest time rather than letting a NaN into the line.
inline float syncedDelayTime (float knob, float tempo) noexcept
{
    const auto t = delayDivisionBeatSeconds (delayDivisionIndex (knob)) / tempo;
    return t == t ? juce::jlimit (minDelayTime, maxDelayTime, t) : minDelayTime;
}

inline float delayTime (float knob, bool sync, float tempo) noexcept
{
    return sync ? syncedDelayTime (knob, tempo) : freeDelayTime (knob);
}

// A modulated delay time follows the square of its modulation, with the sign of the block
// maximum, so that small offsets move it gently.
inline void squareWithBlockSign (float* modulation, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    const auto peak = juce::FloatVectorOperations::findMaximum (modulation, numSamples);
    juce::FloatVectorOperations::multiply (modulation, modulation, numSamples);

    if (peak < 0.0f)
        juce::FloatVectorOperations::negate (modulation, modulation, numSamples);
}

// The per-sample delay times glide through the node's slide (y += (x - y) c per sample) as
// offsets from a base per channel, the channel's latest target. On absolute times a step of
// c = 1 / (0.35 fs) of the remaining distance rounds away to nothing while the read is still
// short of its time (by up to 2 ms at 192 kHz after a change to 1 s); near zero single
// precision follows the glide to its end. In exact arithmetic the two are the same glide.
struct TimeGlide
{
    // First block: the glide starts settled on the given times.
    void jumpTo (kw::kwdsp::KwSlide<float>& slide, float left, float right) noexcept
    {
        base = { left, right };
        slide.state[0] = slide.state[1] = 0.0f;
    }

    // Smooths the target times in channels 0 and 1 of `times` in place.
    void process (kw::kwdsp::KwSlide<float>& slide, juce::dsp::AudioBlock<float>& times, int numSamples) noexcept
    {
        if (numSamples <= 0)
            return;

        for (size_t ch = 0; ch < 2; ++ch)
        {
            auto* data = times.getChannelPointer (ch);
            const auto newBase = data[numSamples - 1];
            slide.state[ch] += base[ch] - newBase;
            base[ch] = newBase;
            juce::FloatVectorOperations::add (data, -newBase, numSamples);
        }

        slide.processBlock (times, numSamples);

        for (size_t ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::add (times.getChannelPointer (ch), base[ch], numSamples);
    }

    std::array<float, 2> base {};
};

//==============================================================================
// The delay family's shared steps

// What every delay of the family prepares besides its line: the time slide (0.35 s), the loop
// filters (a low-pass from lpLowest up to lpHighest below half the rate, a high-pass from hpLowest
// to 1.5 kHz) and the ramps of write gain (1 ms), feedback and filter positions (0.5 ms).
// Allocates: prepare only, once the node knows its sample rate and block size.
inline void prepareDelayLoop (KwFxUnitProcBase& node, BlockRamp& writeGain, BlockRamp& feedback, BlockRamp& hpPosition,
                              BlockRamp& lpPosition, float lpLowest, float lpHighest, float hpLowest)
{
    node.invSampleRate = 1.0f / (float) node.spec.sampleRate;
    node.createSmoother (node.spec, 0.35f);
    node.createOnePole (node.spec);
    prepareRamp (writeGain, node.spec.sampleRate, 0.001);
    prepareRamp (feedback, node.spec.sampleRate, 0.0005);
    prepareRamp (hpPosition, node.spec.sampleRate, 0.0005);
    prepareRamp (lpPosition, node.spec.sampleRate, 0.0005);
    node.lpFreqMin = lpLowest;
    node.lpFreqMax = juce::jmax (lpLowest, juce::jmin (lpHighest, 0.5f * (float) node.spec.sampleRate));
    node.hpFreqMin = hpLowest;
    node.hpFreqMax = 1500.0f;
}

// The part of the unit's block a delay works on now: at most numSamples and the prepared block
// size; empty when there is nothing to do.
inline juce::dsp::AudioBlock<float> delayCallBlock (const KwFxUnitProcBase& node,
                                                    const juce::dsp::ProcessContextReplacing<float>& context,
                                                    int numSamples) noexcept
{
    auto& block = context.getOutputBlock();
    const auto n = juce::jmin (numSamples, (int) node.spec.maximumBlockSize, (int) block.getNumSamples());

    if (n <= 0 || block.getNumChannels() == 0)
        return {};

    return block.getSubBlock (0, (size_t) n);
}

//==============================================================================
// Write-gain dip

// A change of delay time lowers what enters the line to 0.7 and brings it back, each over the
// ramp's length in blocks, so the glide of the read position does not smear a full-level signal.
inline void startWriteGainDip (BlockRamp& writeGain) noexcept
{
    writeGain.setTargetValue (0.7f);
}

// New times of the two channels: a change starts a write-gain dip; the node's first block starts
// the glide settled on them.
inline void takeDelayTimes (KwFxUnitProcBase& node, TimeGlide& glide, BlockRamp& writeGain, float& leftTarget,
                            float& rightTarget, float left, float right) noexcept
{
    // The first block's times are where the line starts, not a change.
    if ((left != leftTarget || right != rightTarget) && ! node.firstBlock)
        startWriteGainDip (writeGain);
    leftTarget = left;
    rightTarget = right;

    if (node.firstBlock)
        glide.jumpTo (*node.smoother, left, right);
}

// The write gain of this block; turns the ramp back to 1 once it has reached the dip.
inline float nextWriteGain (BlockRamp& writeGain) noexcept
{
    const auto g = writeGain.getNextValue();

    if (! writeGain.isSmoothing() && g != 1.0f)
        writeGain.setTargetValue (1.0f);

    return g;
}

//==============================================================================
// Loop filters of the delays

// The switch picks which filter the position knob moves; the other one opens fully.
inline void setLoopFilterTargets (BlockRamp& hpPosition, BlockRamp& lpPosition, float position, bool highPassMode) noexcept
{
    hpPosition.setTargetValue (highPassMode ? position : 0.0f);
    lpPosition.setTargetValue (highPassMode ? 1.0f : position);
}

// Advances both position ramps of a node's high-pass/low-pass pair one block; a cutoff is
// recomputed only while its ramp moves, or on the node's first block. Filter A is the high-pass, filter B the low-pass.
inline void advanceLoopFilters (KwFxUnitProcBase& node, BlockRamp& hpPosition, BlockRamp& lpPosition) noexcept
{
    float position = 0.0f;
    startAtTargetOnFirstBlock (hpPosition, node.firstBlock);
    startAtTargetOnFirstBlock (lpPosition, node.firstBlock);

    if (advanceRamp (hpPosition, position) || node.firstBlock)
        setCutoffFromPosition (*node.hpFilter, position, node.hpFreqMin, node.hpFreqMax);

    if (advanceRamp (lpPosition, position) || node.firstBlock)
        setCutoffFromPosition (*node.lpFilter, position, node.lpFreqMin, node.lpFreqMax);
}

// After a reset: both positions at their targets, cutoffs to match, states cleared.
inline void jumpLoopFilters (KwFxUnitProcBase& node, BlockRamp& hpPosition, BlockRamp& lpPosition) noexcept
{
    if (node.hpFilter == nullptr || node.lpFilter == nullptr)
        return;

    hpPosition.setCurrentAndTargetValue (hpPosition.getTargetValue());
    lpPosition.setCurrentAndTargetValue (lpPosition.getTargetValue());
    setCutoffFromPosition (*node.hpFilter, hpPosition.getTargetValue(), node.hpFreqMin, node.hpFreqMax);
    setCutoffFromPosition (*node.lpFilter, lpPosition.getTargetValue(), node.lpFreqMin, node.lpFreqMax);
    node.hpFilter->reset();
    node.lpFilter->reset();
}

// A delay line's reset: the line cleared, the write gain back at 1, the loop filters settled.
inline void resetDelayLoop (KwFxUnitProcBase& node, BlockRamp& writeGain, BlockRamp& hpPosition,
                            BlockRamp& lpPosition) noexcept
{
    node.clearDelayLineBuf();
    writeGain.setCurrentAndTargetValue (1.0f);
    jumpLoopFilters (node, hpPosition, lpPosition);
}

//==============================================================================
// Interpolated reads from the node's delay ring

// Integer delay and fraction of one channel, recomputed only when its time moves.
struct RingReadCache
{
    int delay = 1;
    float fraction = 0.0f;
    float lastTime = -1.0f;
};

// maxDelay keeps both interpolation points (delay and delay + 1 samples back) inside a ring
// of maxDelay + 1 samples, whatever time arrives.
inline void updateRingRead (RingReadCache& cache, float time, float sampleRate, int maxDelay) noexcept
{
    if (time == cache.lastTime)
        return;

    auto x = time * sampleRate;
    // Beyond the ring (or no number at all) the read is held at its ends.
    x = x >= 0.0f ? juce::jmin (x, (float) maxDelay) : 0.0f;

    const auto whole = std::floor (x);
    cache.delay = juce::jlimit (1, juce::jmax (1, maxDelay), (int) whole);
    cache.fraction = juce::jmin (x - whole, 1.0f);
    cache.lastTime = time;
}

// The ring of a node's delay line: channel samples from `start` up to (not including)
// `last`, so its length is delayMaxIndex. The write position holds the oldest sample.
// Where the sample `delay` places behind `writeIndex` in a ring of `ringLength` samples and
// the one before it sit: near and far.
struct RingReadSlots
{
    int near, far;
};

inline RingReadSlots ringReadSlots (int writeIndex, int ringLength, int delay) noexcept
{
    auto p = writeIndex - delay;

    if (p < 0)
        p += ringLength;

    auto q = p - 1;

    if (q < 0)
        q += ringLength;

    return { p, q };
}

// The sample `delay` places behind `writeIndex` in a ring of `ringLength` samples, blended by
// `fraction` towards the one before it.
inline float readRingAt (const float* start, int writeIndex, int ringLength, int delay, float fraction) noexcept
{
    const auto slots = ringReadSlots (writeIndex, ringLength, delay);
    const auto a = start[slots.near];
    return a + (start[slots.far] - a) * fraction;
}

inline float readRing (const KwFxUnitProcBase::DelayPointers& ring, int ringLength, const RingReadCache& cache) noexcept
{
    return readRingAt (ring.start, (int) (ring.write - ring.start), ringLength, cache.delay, cache.fraction);
}

inline void writeRing (KwFxUnitProcBase::DelayPointers& ring, float sample) noexcept
{
    *ring.write = sample;

    if (++ring.write >= ring.last)
        ring.write = ring.start;
}

// Allocates the node's two-channel line of `samplesPerChannel` samples (ring length one less)
// and starts writing at the ring's last sample.
inline void createDelayRing (KwFxUnitProcBase& node, int samplesPerChannel)
{
    node.createDelayLine (juce::jmax (3, samplesPerChannel));

    for (auto& ring : node.delayPointers)
        ring.write = ring.last - 1;
}

} // namespace kw::fxnode
