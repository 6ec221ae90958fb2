#include "KwLimiter.h"

#include <cmath>

namespace
{
constexpr float lookAheadSeconds = 0.001f;
constexpr float attackSeconds = 0.001f;
constexpr float releaseSeconds = 0.01f;
// The delay ring holds at least this many samples per channel; it grows (in powers of two) only
// for sample rates whose look-ahead would not fit.
constexpr int minRingLength = 1024;
// Work blocks are at least this long, so that small host blocks still share one layout.
constexpr size_t minWorkLength = 1024;
// Keeps the envelope finite when an infinite sample comes in.
constexpr float largestTrackedPeak = 1.0e30f;
// Relative distance from the ceiling below which a releasing envelope counts as settled.
constexpr float settleTolerance = 1.0e-5f;
} // namespace

KwLimiter::FastEnvelope::~FastEnvelope() = default;

void KwLimiter::FastEnvelope::setCoef()
{
    coef = powf (0.01f, 1.0f / (tc * sampleRate));
    if (! std::isfinite (coef))
        coef = 0.009f;
}

KwLimiter::KwLimiter() : ceiling (std::pow (10.0f, -0.005f))
{
    attackEnvelope.setSampleRate ((float) spec.sampleRate);
    releaseEnvelope.setSampleRate ((float) spec.sampleRate);
    attackEnvelope.setTc (attackSeconds);
    releaseEnvelope.setTc (releaseSeconds);
    lookAhead = (int) (attackEnvelope.getSampleRate() * lookAheadSeconds);
    reset();
}

void KwLimiter::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    const auto sampleRate = (float) spec.sampleRate;
    attackEnvelope.setSampleRate (sampleRate);
    releaseEnvelope.setSampleRate (sampleRate);

    lookAhead = juce::jmax (0, (int) (sampleRate * lookAheadSeconds));
    ringMask = juce::nextPowerOfTwo (juce::jmax (minRingLength, lookAhead + 1)) - 1;

    // The limiter handles one or two channels; the ring always has room for two so that a block
    // with more channels than announced cannot reach past it.
    const auto workLength = juce::jmax ((size_t) spec.maximumBlockSize, minWorkLength);
    ring = juce::dsp::AudioBlock<float> (ringStorage, 2, (size_t) ringMask + 1);
    gain = juce::dsp::AudioBlock<float> (gainStorage, 1, workLength);
    linkedPeak = juce::dsp::AudioBlock<float> (linkedPeakStorage, 1, workLength);
    rectified = juce::dsp::AudioBlock<float> (rectifiedStorage, 2, workLength);

    attackEnvelope.setTc (attackSeconds);
    releaseEnvelope.setTc (releaseSeconds);
    reset();
}

void KwLimiter::reset()
{
    ring.clear();
    gain.clear();
    linkedPeak.clear();
    rectified.clear();
    holdCounter = 0;
    heldPeak = ceiling;
    envelope = ceiling;
    writeIndex = 0;
}

void KwLimiter::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numChannels = juce::jmin (block.getNumChannels(), (size_t) 2);
    const auto numSamples = block.getNumSamples();
    const auto chunkLength = gain.getNumSamples();
    if (numChannels == 0 || chunkLength == 0)
        return;

    // Blocks longer than the prepared maximum run through the work storage in pieces.
    for (size_t start = 0; start < numSamples; start += chunkLength)
        processChunk (block.getSubsetChannelBlock (0, numChannels)
                          .getSubBlock (start, juce::jmin (chunkLength, numSamples - start)));
}

void KwLimiter::feed (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numChannels = juce::jmin (block.getNumChannels(), (size_t) 2, ring.getNumChannels());
    const auto ringLength = ringMask + 1;
    auto remaining = (int) block.getNumSamples();
    size_t from = 0;
    if (numChannels == 0)
        return;

    // Only the newest ring's worth of a long block matters.
    if (remaining > ringLength)
    {
        from = (size_t) (remaining - ringLength);
        writeIndex = (writeIndex + (remaining - ringLength)) & ringMask;
        remaining = ringLength;
    }

    while (remaining > 0)
    {
        const auto length = juce::jmin (remaining, ringLength - writeIndex);
        for (size_t ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::copy (ring.getChannelPointer (ch) + writeIndex,
                                               block.getChannelPointer (ch) + from, length);
        writeIndex = (writeIndex + length) & ringMask;
        from += (size_t) length;
        remaining -= length;
    }
}

void KwLimiter::primeDetector() noexcept
{
    auto peak = ceiling;
    for (int k = 1; k <= lookAhead; ++k)
    {
        const auto index = (size_t) ((writeIndex - k) & ringMask);
        for (size_t ch = 0; ch < ring.getNumChannels(); ++ch)
        {
            const auto level = std::abs (ring.getChannelPointer (ch)[index]);
            // NaN compares false and leaves the peak as it is.
            if (level > peak)
                peak = juce::jmin (level, largestTrackedPeak);
        }
    }
    heldPeak = peak;
    envelope = peak;
    holdCounter = 0;
}

void KwLimiter::processChunk (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numChannels = block.getNumChannels();
    const auto n = (int) block.getNumSamples();

    for (size_t ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::abs (rectified.getChannelPointer (ch), block.getChannelPointer (ch), n);

    auto* linked = linkedPeak.getChannelPointer (0);
    if (numChannels == 2)
        juce::FloatVectorOperations::max (linked, rectified.getChannelPointer (0), rectified.getChannelPointer (1), n);
    else
        juce::FloatVectorOperations::copy (linked, rectified.getChannelPointer (0), n);

    auto* g = gain.getChannelPointer (0);
    const auto attack = attackEnvelope.getCoef();
    const auto release = releaseEnvelope.getCoef();

    for (int i = 0; i < n; ++i)
    {
        // NaN compares false and falls back to the ceiling.
        const auto level = linked[i];
        const auto m = level > ceiling ? juce::jmin (level, largestTrackedPeak) : ceiling;

        if (++holdCounter >= lookAhead || m > heldPeak)
        {
            heldPeak = m;
            holdCounter = 0;
        }

        const auto k = heldPeak > envelope ? attack : release;
        envelope = heldPeak + (envelope - heldPeak) * k;

        // In single precision the release stalls a few dozen steps of rounding above the
        // ceiling; snapping it there gives back unity gain, so quiet passages after a limited
        // peak come out exactly as they went in.
        if (heldPeak == ceiling && envelope - ceiling < settleTolerance * ceiling)
            envelope = ceiling;

        g[i] = ceiling / envelope;

        // Write before read so that a look-ahead of 0 is a plain pass-through.
        const auto readIndex = (writeIndex - lookAhead) & ringMask;
        for (size_t ch = 0; ch < numChannels; ++ch)
        {
            auto* delay = ring.getChannelPointer (ch);
            auto* io = block.getChannelPointer (ch);
            delay[writeIndex] = io[i];
            io[i] = delay[readIndex];
        }

        writeIndex = (writeIndex + 1) & ringMask;
    }

    for (size_t ch = 0; ch < numChannels; ++ch)
    {
        auto* io = block.getChannelPointer (ch);
        juce::FloatVectorOperations::multiply (io, g, n);
        // The envelope meets a peak only within about 1 % (the exponential attack never quite
        // arrives, and the hold may expire while larger samples are still in the delay); the clip
        // takes that remainder, a tenth of a dB at most, so that the ceiling holds for every sample.
        juce::FloatVectorOperations::clip (io, io, -ceiling, ceiling, n);
    }
}
