#pragma once

#include "KwFxNodeBlocks.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>

// Two-channel circular delay line sized in seconds, read with linear interpolation at any
// time up to its size. Shared by the multi-tap delay and the comb filter.
class FcractionalDelay
{
public:
    FcractionalDelay() = default;

    // Allocates: call from prepare, after setting sampleRate. Clears the line.
    void makeDelayLineWithSec (float seconds);

    // The sample `timeSeconds` back on one channel (0 or 1), interpolated between the whole
    // samples around it. Read a channel before writing it in the same sample. A time whose
    // whole part is 0 reads the oldest sample, blended towards the newest by the fraction.
    // Reads and writes are inline (below): the nodes make them once per tap and sample, and a
    // call each would cost more than the read itself.
    float read (int channel, float timeSeconds) noexcept;

    void write (int channel, float sample) noexcept;

    // Zeroes both channels and the cached delays.
    void reset() noexcept;

    int getCapacity() const noexcept { return capacity; }
    float getSizeSeconds() const noexcept { return sizeSeconds; }

    // Set by the owner to max (sample rate, 1000) before sizing.
    float sampleRate = 44100.0f;

private:
    struct Channel
    {
        float* start = nullptr;
        float* end = nullptr;
        float* write = nullptr;
        int delay = 0;
        float fraction = 0.0f;
        float lastTime = 0.0f;
    };

    juce::HeapBlock<float> storage;
    std::array<Channel, 2> channels {};
    int capacity = 0;
    float sizeSeconds = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (FcractionalDelay)
};

inline float FcractionalDelay::read (int channel, float timeSeconds) noexcept
{
    auto& c = channels[(size_t) channel];

    if (timeSeconds != c.lastTime)
    {
        auto x = timeSeconds * sampleRate;
        // Beyond the capacity the read would leave the ring; no caller asks for that.
        x = x >= 0.0f ? juce::jmin (x, (float) capacity) : 0.0f;

        const auto whole = std::floor (x);
        c.delay = (int) whole;
        c.fraction = x - whole;
        c.lastTime = timeSeconds;
    }

    return kw::fxnode::readRingAt (c.start, (int) (c.write - c.start), capacity, c.delay, c.fraction);
}

inline void FcractionalDelay::write (int channel, float sample) noexcept
{
    auto& c = channels[(size_t) channel];
    *c.write = sample;

    if (++c.write >= c.end)
        c.write = c.start;
}
