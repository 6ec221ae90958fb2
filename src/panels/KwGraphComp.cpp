/*
 * Keeps a one-channel buffer that the copy methods fill under dataLock and then mark as new.
 * useTimeSlice runs on a time-slice thread and calls the subclass's process() under the same lock,
 * but only when new data has arrived. The timer starts in the constructor and stops in the
 * destructor.
 */
#include "KwGraphComp.h"

KwGraphComp::KwGraphComp()
{
    displayBuffer.clear();
    startTimer (timerMs);
}

KwGraphComp::~KwGraphComp()
{
    stopTimer();
}

void KwGraphComp::ensureCapacity (int numSamples)
{
    if (numSamples > bufferCapacity)
    {
        // Keeps the existing content and avoids reallocating, so the buffer only grows and
        // bufferCapacity never shrinks.
        displayBuffer.setSize (1, numSamples, true, false, true);
        bufferCapacity = numSamples;
    }
}

void KwGraphComp::copySamples (const float* samples, int numSamples)
{
    if (samples == nullptr)
        return;

    // A negative count becomes zero, so nothing is copied and numValidSamples is 0.
    const int n = juce::jmax (0, numSamples);
    const juce::ScopedLock sl (dataLock);
    ensureCapacity (n);
    displayBuffer.copyFrom (0, 0, samples, n);
    numValidSamples = n;
    hasNewData = true;
}

void KwGraphComp::copyPeakValue (float value)
{
    const juce::ScopedLock sl (dataLock);
    // numValidSamples can exceed capacity after copyPeakBlock, so the fill is clamped; with
    // capacity 512 and 2048 samples held, 512 are written.
    juce::FloatVectorOperations::fill (displayBuffer.getWritePointer (0), value,
                                       juce::jlimit (0, bufferCapacity, numValidSamples));
    hasNewData = true;
}

void KwGraphComp::copyPeakBlock (float absolutePeak, int numSamples)
{
    const juce::ScopedLock sl (dataLock);
    // The count is stored even when it is larger than the buffer, which does not grow here; only
    // the first bufferCapacity samples are filled.
    numValidSamples = juce::jmax (0, numSamples);
    // Every sample would be the same, so a window of them stands for the block.
    juce::FloatVectorOperations::fill (displayBuffer.getWritePointer (0), absolutePeak,
                                       juce::jmin (numValidSamples, bufferCapacity));
    hasNewData = true;
}

void KwGraphComp::copySamples (float** channels, int numSamples, int numChannels)
{
    if (channels == nullptr || numChannels <= 0 || numSamples <= 0)
        return;

    const juce::ScopedLock sl (dataLock);
    ensureCapacity (numSamples);
    auto* out = displayBuffer.getWritePointer (0);
    if (numChannels == 1)
    {
        juce::FloatVectorOperations::copy (out, channels[0], numSamples);
    }
    else
    {
        // Larger magnitude wins, sign kept; on a tie the later channel's sample is taken.
        for (int i = 0; i < numSamples; ++i)
        {
            // Example: samples 0.5 and -0.7 give -0.7, while 0.5 and -0.5 give -0.5, because the
            // later channel wins a tie.
            float v = channels[0][i];
            for (int c = 1; c < numChannels; ++c)
                if (std::abs (channels[c][i]) >= std::abs (v))
                    v = channels[c][i];
            out[i] = v;
        }
    }
    numValidSamples = numSamples;
    hasNewData = true;
}

int KwGraphComp::useTimeSlice()
{
    const juce::ScopedLock sl (dataLock);
    if (hasNewData)
    {
        process();
        hasNewData = false;
    }
    // The thread is asked to call again after the same interval whether or not anything was
    // processed.
    return timeSliceMs;
}
