/*
 * Holds the samples a display analyses. Copies from the message thread append to one mono buffer
 * under dataLock until the time-slice thread analyses them; after that, the next copy starts over
 * at the front. Attaching to a thread registers the display and, unless the owner gives the ticks,
 * starts its timer; detaching undoes both and then calls analysisEnded. The static helpers place
 * every tick on shared marks of the 30 ms interval.
 */
#include "KwGraphComp.h"

#include <cmath>

int KwGraphComp::msUntilBeforeNextMark (int sinceMarkMs, int aheadMs, int atLeastMs) noexcept
{
    // Example through msUntilNextTick at 1010 ms: that is 20 ms past the mark at 990, and the wait
    // of 10 is under 15, so 40 is returned and the tick falls on 1050 rather than 1020.
    const int wait = timerMs - aheadMs - sinceMarkMs;
    return wait < atLeastMs ? wait + timerMs : wait;
}

int KwGraphComp::msUntilNextTick (juce::uint32 nowMs) noexcept
{
    return msUntilBeforeNextMark ((int) (nowMs % (juce::uint32) timerMs), 0, timerMs / 2);
}

bool KwGraphComp::isTickDue (juce::uint32 nowMs, juce::uint32 lastTickMs) noexcept
{
    // Both tests must hold. A run at 1050 after a tick at 1020 is due. A run at 1021 after a tick
    // at 1019 crosses the mark at 1020 but is only 2 ms on, so it waits.
    return nowMs / (juce::uint32) timerMs != lastTickMs / (juce::uint32) timerMs
           && nowMs - lastTickMs >= (juce::uint32) (timerMs / 2);
}

KwGraphComp::KwGraphComp()
{
    // The display timer runs only while a thread analyses the display, that is while a
    // window shows it: an instance without a window keeps no timer of its displays.
    displayBuffer.clear();
}

KwGraphComp::~KwGraphComp()
{
    jassert (analysisThread.load() == nullptr);
    stopTimer();
}

bool KwGraphComp::attachToThread (juce::TimeSliceThread& thread)
{
    // Attaching again to the same thread returns true without registering a second time; a
    // different thread is refused.
    if (auto* current = analysisThread.load())
        return current == &thread;

    analysisThread.store (&thread);
    thread.addTimeSliceClient (this);
    if (! ticksFromOwner)
        startTimer (timerMs);
    if (onAnalysisChange != nullptr)
        onAnalysisChange (true);
    return true;
}

void KwGraphComp::detachFromThread (juce::TimeSliceThread& thread)
{
    if (analysisThread.load() != &thread)
        return;

    thread.removeTimeSliceClient (this);
    analysisThread.store (nullptr);
    stopTimer();
    analysisEnded();
    if (onAnalysisChange != nullptr)
        onAnalysisChange (false);
}

int KwGraphComp::queuePosition (int numSamples) const noexcept
{
    // When nothing is waiting to be analysed, or the block does not fit, the copy goes to the
    // front. For example, 16000 held plus 512 exceeds 16384, so the backlog is dropped.
    if (! hasNewData || numValidSamples <= 0 || numValidSamples + numSamples > maxQueuedSamples)
        return 0;
    return numValidSamples;
}

void KwGraphComp::ensureCapacity (int numSamples)
{
    if (numSamples > bufferCapacity)
    {
        displayBuffer.setSize (1, numSamples, true, false, true);
        bufferCapacity = numSamples;
    }
}

void KwGraphComp::copySamples (const float* samples, int numSamples)
{
    if (samples == nullptr)
        return;

    const int n = juce::jmax (0, numSamples);
    const auto range = juce::FloatVectorOperations::findMinAndMax (samples, n);
    const bool finite = std::isfinite (range.getStart()) && std::isfinite (range.getEnd());

    const juce::ScopedLock sl (dataLock);
    const int start = queuePosition (n);
    ensureCapacity (start + n);
    // A non-finite block queued behind earlier samples is written as zeros; at the front it is
    // copied as it is.
    if (finite || start == 0)
        displayBuffer.copyFrom (0, start, samples, n);
    else
        displayBuffer.clear (0, start, n);
    numValidSamples = start + n;
    hasNewData = true;
}

void KwGraphComp::copyPeakValue (float value)
{
    const juce::ScopedLock sl (dataLock);
    // The fill stops at the buffer's capacity and leaves the count of held samples unchanged.
    juce::FloatVectorOperations::fill (displayBuffer.getWritePointer (0), value,
                                       juce::jlimit (0, bufferCapacity, numValidSamples));
    hasNewData = true;
}

void KwGraphComp::copyPeakBlock (float absolutePeak, int numSamples)
{
    const int n = juce::jmax (0, numSamples);
    const juce::ScopedLock sl (dataLock);
    const int start = queuePosition (n);
    // Every sample would be the same, so however long the block, what fits stands for it.
    ensureCapacity (juce::jmin (start + n, maxQueuedSamples));
    juce::FloatVectorOperations::fill (displayBuffer.getWritePointer (0, start),
                                       std::isfinite (absolutePeak) || start == 0 ? absolutePeak : 0.0f,
                                       juce::jmin (n, bufferCapacity - start));
    // The count covers the whole block even when less was filled, so a block over 16384 samples
    // makes the next copy start at the front.
    numValidSamples = start + n;
    hasNewData = true;
}

void KwGraphComp::copySamples (float** channels, int numSamples, int numChannels)
{
    if (channels == nullptr || numChannels <= 0 || numSamples <= 0)
        return;

    const juce::ScopedLock sl (dataLock);
    const int start = queuePosition (numSamples);
    ensureCapacity (start + numSamples);
    auto* out = displayBuffer.getWritePointer (0, start);
    if (numChannels == 1)
    {
        juce::FloatVectorOperations::copy (out, channels[0], numSamples);
    }
    else
    {
        // Larger magnitude wins, sign kept; on a tie the later channel's sample is taken.
        for (int i = 0; i < numSamples; ++i)
        {
            float v = channels[0][i];
            for (int c = 1; c < numChannels; ++c)
                if (std::abs (channels[c][i]) >= std::abs (v))
                    v = channels[c][i];
            out[i] = v;
        }
    }
    numValidSamples = start + numSamples;
    hasNewData = true;
}

void KwGraphComp::analyseWhatCame()
{
    if (hasNewData)
    {
        // Clearing the flag after the analysis makes the next copy overwrite from the front
        // instead of queueing.
        process();
        hasNewData = false;
    }
}

int KwGraphComp::useTimeSlice()
{
    const juce::ScopedLock sl (dataLock);
    analyseWhatCame();
    // The returned value is the number of milliseconds the thread waits before calling again.
    return timeSliceMs;
}
