/*
 * Keeps every decimationStep-th sample of the audio thread's blocks in a fixed ring, which a
 * reader drains oldest first, and counts the blocks and silent blocks taken.
 */
#include "KwSweepFeed.h"

void KwSweepFeed::push (const float* samples, int numSamples) noexcept
{
    if (samples == nullptr || numSamples <= 0)
        return;

    // With 200-sample blocks, points come from samples 0 and 128; the position ends at 256 and
    // carries over as 56.
    for (; readPosition < numSamples; readPosition += decimationStep)
    {
        const auto scope = fifo.write (1);
        if (scope.blockSize1 > 0)
            points[(size_t) scope.startIndex1] = samples[readPosition];
    }
    // The overshoot is where the next block's first point lies, so points stay evenly spaced.
    readPosition -= numSamples;
    blocksTaken.fetch_add (1);
}

void KwSweepFeed::pushSilence() noexcept
{
    silenceMark.store (true);
    silentBlocksTaken.fetch_add (1);
    blocksTaken.fetch_add (1);
}

int KwSweepFeed::pop (float* destination, int maxPoints) noexcept
{
    // The taken range may wrap past the array's end, so it is copied in two parts.
    const auto scope = fifo.read (juce::jmin (maxPoints, fifo.getNumReady()));
    int n = 0;
    for (int i = 0; i < scope.blockSize1; ++i)
        destination[n++] = points[(size_t) (scope.startIndex1 + i)];
    for (int i = 0; i < scope.blockSize2; ++i)
        destination[n++] = points[(size_t) (scope.startIndex2 + i)];
    return n;
}
