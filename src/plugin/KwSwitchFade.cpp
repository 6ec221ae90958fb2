/*
 * Called in order: switchOn on the host thread sizes the gain buffer and both smoothers, then
 * leaves a restart mode in `restart`. Each block's begin takes that mode exactly once and sets
 * where the gain and bypass weight start. process then mixes in the dry input and ramps the gain.
 */
#include "KwSwitchFade.h"

#include <cmath>

bool KwSwitchFade::switchOn (double sampleRate, int maxBlockSize)
{
    if (maxBlockSize > capacity)
    {
        capacity = maxBlockSize;
        gains.allocate ((size_t) capacity, true);
    }
    // At 48000 Hz, 0.005 s gives 240 steps, so each fade lasts 240 samples.
    const int steps = (int) std::floor (fadeSeconds * sampleRate);
    onGain.reset (steps);
    dryMix.prepare (steps, maxBlockSize);

    // Cleared here, so only blocks after this switch-on can ask for the next fade-in.
    const bool afterAudio = audioRan.exchange (false);
    restart.store (afterAudio ? fadeIn : settle);
    return afterAudio;
}

bool KwSwitchFade::skipFadeIn() noexcept
{
    int expected = fadeIn;
    // Turns only a pending fade-in into a settle; a settle or none stays as it is.
    return restart.compare_exchange_strong (expected, settle);
}

bool KwSwitchFade::begin (bool hostBypassed) noexcept
{
    if (! audioRan.load (std::memory_order_relaxed))
        audioRan.store (true, std::memory_order_relaxed);

    // Swapping in none lets a restart act on a single block only.
    switch (restart.exchange (none))
    {
        case fadeIn:
            onGain.setCurrentAndTargetValue (0.0f);
            onGain.setTargetValue (1.0f);
            dryMix.jumpTo (hostBypassed);
            break;
        case settle:
            onGain.setCurrentAndTargetValue (1.0f);
            dryMix.jumpTo (hostBypassed);
            break;
        default:
            dryMix.moveTo (hostBypassed);
            break;
    }
    return dryMix.needsDry();
}

void KwSwitchFade::process (juce::dsp::AudioBlock<float>& output, const juce::AudioBuffer<float>& dry,
                            int numChannels, int numSamples) noexcept
{
    // Limited to `capacity`, so `gains` is never written past what was allocated.
    const int n = juce::jmin (numSamples, capacity, (int) output.getNumSamples());

    if (dryMix.needsDry())
        dryMix.apply (output, dry, numChannels, n, 1.0f);

    if (onGain.isSmoothing())
    {
        for (int i = 0; i < n; ++i)
            gains[i] = onGain.getNextValue();
        for (int ch = 0; ch < (int) output.getNumChannels(); ++ch)
            juce::FloatVectorOperations::multiply (output.getChannelPointer ((size_t) ch), gains.get(), n);
    }
}
