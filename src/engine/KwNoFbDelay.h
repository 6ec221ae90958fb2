#pragma once

#include "dsp/KwWritablePages.h"

#include <juce_core/juce_core.h>

#include <algorithm>

// Plain delay line without feedback over a ring of half a second. The ring is allocated by
// prepare; process only moves samples through it.
template <typename SampleType>
class KwNoFbDelay
{
public:
    // Off the audio thread: allocates and clears the ring.
    void prepare (float newSampleRate)
    {
        sampleRate = std::max (newSampleRate, 1000.0f);
        ringSize = (int) (sampleRate * 0.5f);
        storage.allocate ((size_t) ringSize, false);
        kw::mapPagesForWriting (storage.get(), (size_t) ringSize * sizeof (SampleType));
        std::fill (storage.get(), storage.get() + ringSize, SampleType (0));
        writePosition = ringSize - 1;
        setDelayTime (delayTime);
    }

    // One sample fewer than the time gives, so that the longest delay (0.499 s) stays inside
    // the ring.
    void setDelayTime (float seconds) noexcept
    {
        delayTime = seconds;
        const auto samples = (int) (seconds * sampleRate) - 1;
        delaySamples = juce::jlimit (0, std::max (ringSize - 1, 0), samples);
    }

    int getDelaySamples() const noexcept { return delaySamples; }
    float getDelayTime() const noexcept { return delayTime; }
    int getRingSize() const noexcept { return ringSize; }

    // In place. A delay of 0 hands back the sample just written.
    void process (SampleType* samples, int numSamples) noexcept
    {
        if (ringSize <= 0)
            return;

        for (int i = 0; i < numSamples; ++i)
        {
            storage[writePosition] = samples[i];

            auto readPosition = writePosition - delaySamples;
            if (readPosition < 0)
                readPosition += ringSize;

            samples[i] = storage[readPosition];

            if (++writePosition >= ringSize)
                writePosition = 0;
        }
    }

    // The ring back to silence; audio thread, no allocation.
    void clear() noexcept
    {
        if (ringSize > 0)
            std::fill (storage.get(), storage.get() + ringSize, SampleType (0));
    }

    // The ring's positions in locals, for a caller that runs the delay inside its own
    // per-sample loop: begin() before the loop, tap.process per sample, end (tap) after it.
    struct Tap
    {
        SampleType* ring;
        int size, write, delay;

        SampleType process (SampleType x) noexcept
        {
            if (size <= 0)
                return x;

            ring[write] = x;
            auto read = write - delay;
            if (read < 0)
                read += size;
            const auto y = ring[read];
            if (++write >= size)
                write = 0;
            return y;
        }
    };

    Tap begin() noexcept { return { storage.get(), ringSize, writePosition, delaySamples }; }
    void end (const Tap& tap) noexcept { writePosition = tap.write; }

private:
    float sampleRate = 1000.0f;
    juce::HeapBlock<SampleType> storage;
    int ringSize = 0;
    int writePosition = 0;
    int delaySamples = 0;
    float delayTime = 0.0f;
};
