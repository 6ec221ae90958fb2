/*
 * Switches the master limiter on and off without clicks. While it is off, the limiter's delay is
 * only fed; at switch-on, the detector is primed from that delay; during the 10 ms fade, limited
 * and unlimited signals are mixed sample by sample. prepare must run first, since it sizes the dry
 * copy and the weight storage to the block length.
 */
#include "KwLimiterSwitch.h"

#include <cmath>

namespace
{
constexpr double fadeSeconds = 0.01;
} // namespace

void KwLimiterSwitch::prepare (const juce::dsp::ProcessSpec& spec, bool on)
{
    const int maxBlock = juce::jmax (1, (int) spec.maximumBlockSize);
    // At 48000 Hz the fade takes 480 samples.
    fadeSamples = (int) std::floor (fadeSeconds * spec.sampleRate);
    mix.reset (fadeSamples);
    mix.setCurrentAndTargetValue (on ? 1.0f : 0.0f);
    running = on;
    lastFaded = false;
    unlimited.setSize (2, maxBlock);
    unlimited.clear();
    weights.allocate ((size_t) maxBlock, true);
}

void KwLimiterSwitch::process (const juce::dsp::AudioBlock<float>& block, bool on) noexcept
{
    lastFaded = false;
    mix.setTargetValue (on ? 1.0f : 0.0f);

    // Priming happens once, on the first block that finds the switch on while the limiter is not
    // running.
    if (on && ! running)
    {
        limiter.primeDetector();
        running = true;
    }

    if (! running)
    {
        limiter.feed (block);
        return;
    }

    // While the weight moves, both switch directions go through the crossfade, with the limiter
    // still running.
    if (mix.isSmoothing())
    {
        crossfade (block);
        return;
    }

    if (on)
    {
        limiter.process (block);
        return;
    }

    // Settled off: the detector starts afresh next time, and the delay fills again from here.
    running = false;
    // The limiter stops only once the fade to off has finished; reset then clears its delay before
    // feeding starts again.
    limiter.reset();
    limiter.feed (block);
}

void KwLimiterSwitch::jumpTo (bool on) noexcept
{
    mix.setCurrentAndTargetValue (on ? 1.0f : 0.0f);

    if (on && ! running)
        limiter.primeDetector();
    else if (! on && running)
        limiter.reset();

    running = on;
}

void KwLimiterSwitch::crossfade (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numChannels = juce::jmin (block.getNumChannels(), (size_t) unlimited.getNumChannels());
    const auto chunkLength = (size_t) unlimited.getNumSamples();

    for (size_t start = 0; start < block.getNumSamples(); start += chunkLength)
    {
        const auto length = juce::jmin (chunkLength, block.getNumSamples() - start);
        auto chunk = block.getSubBlock (start, length);
        for (size_t ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::copy (unlimited.getWritePointer ((int) ch), chunk.getChannelPointer (ch),
                                               (int) length);

        limiter.process (chunk);

        // Weights advance one per sample, so the fade is counted in output samples across chunks
        // and blocks.
        for (size_t i = 0; i < length; ++i)
            weights[i] = mix.getNextValue();

        for (size_t ch = 0; ch < numChannels; ++ch)
        {
            auto* out = chunk.getChannelPointer (ch);
            const auto* dry = unlimited.getReadPointer ((int) ch);
            for (size_t i = 0; i < length; ++i)
                out[i] = out[i] * weights[i] + dry[i] * (1.0f - weights[i]);
        }
    }
    lastFaded = true;
}

KwLimiterSwitch::Lag KwLimiterSwitch::getLastLag() const noexcept
{
    Lag lag;
    lag.samples = limiter.getLatencySamples();
    // A faded block reports its per-sample weights, which stay valid until the next crossfade
    // overwrites them; otherwise a single weight is reported, 1 while running.
    if (lastFaded)
        lag.weights = weights.get();
    else
        lag.weight = running ? 1.0f : 0.0f;
    return lag;
}
