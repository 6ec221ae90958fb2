#pragma once

#include "dsp/KwDryMix.h"
#include "dsp/KwRealtime.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>

// The two switches a host makes on the whole instance, faded on the audio's own time (samples),
// so they sound the same in an offline render as in playback.
//  - Switched on again after it has played: the output fades in from silence, while the engine
//    starts clean (the processor's part) instead of joining its old states to a signal that has
//    moved on. Only between heard blocks: after a rest nothing heard comes before the next block,
//    which starts at full level.
//  - The host's bypass: the processed output and the dry input (as late as the processed one)
//    crossfade both ways; the engine runs on underneath, so nothing is stale when it ends.
// Settled, with the bypass off, it leaves the output untouched.
class KwSwitchFade
{
public:
    static constexpr double fadeSeconds = 0.005;

    // Host thread, with no block in flight (the framework's switch-on): sizes for blocks of up
    // to maxBlockSize samples. True when audio ran since the last switch-on: the next block then
    // fades in from silence.
    bool switchOn (double sampleRate, int maxBlockSize);

    // Audio thread, before the first piece of a block that no heard audio comes right before (the
    // host switched the instance off and on while it sent no blocks): the fade in from silence that
    // a switch-on asked for is not made, and the block starts at full level. True when there was
    // one to drop.
    bool skipFadeIn() noexcept KW_NONBLOCKING;
    // Audio thread, first for every block (or piece of one): whether the host's bypass is on for
    // it. True when the output needs the dry input this time.
    bool begin (bool hostBypassed) noexcept KW_NONBLOCKING;
    // Audio thread, after begin: the output in place, the dry input beside it (the same channels
    // and samples; read only when begin asked for it).
    void process (juce::dsp::AudioBlock<float>& output, const juce::AudioBuffer<float>& dry, int numChannels,
                  int numSamples) noexcept KW_NONBLOCKING;

private:
    enum Restart
    {
        none,
        settle,
        fadeIn
    };

    // The next block's start after a switch-on: the bypass weight set where the host has it,
    // and the output faded in when audio ran before.
    std::atomic<int> restart { settle };
    std::atomic<bool> audioRan { false };
    // Gain of the output after a switch-on (0 to 1), and the dry input's weight (1 bypassed).
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> onGain { 1.0f };
    KwDryMix dryMix;
    juce::HeapBlock<float> gains;
    int capacity = 0;
};
