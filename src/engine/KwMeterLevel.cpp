#include "KwMeterLevel.h"

#include <cmath>

KwMeterLevel::~KwMeterLevel()
{
    jassert (faces.isEmpty());
}

void KwMeterLevel::process()
{
    // Runs under dataLock (useTimeSlice). Absolute peak over every sample handed over, so
    // negative excursions and clipping light the meter as positive ones do.
    const int n = numValidSamples;
    float m = 0.0f;
    if (n > 0)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (displayBuffer.getReadPointer (0),
                                                                        juce::jmin (n, bufferCapacity));
        m = juce::jmax (std::abs (range.getStart()), std::abs (range.getEnd()));
        if (! std::isfinite (m))
            m = 0.0f;
    }

    if (m > pendingPeak)
        pendingPeak = m;

    if (n <= 0)
        return;

    // Only the first window end inside this block can raise the level; the count carries over.
    const int untilWindowEnd = peakWindowLength - sampleCounter;
    if (n >= untilWindowEnd)
    {
        if (pendingPeak > level)
            level = pendingPeak;
        pendingPeak = 0.0f;
        sampleCounter = (n - untilWindowEnd) % peakWindowLength;
    }
    else
    {
        sampleCounter += n;
    }
}

int KwMeterLevel::segmentsForLevel (float lvl, int segments, int red, float dbPer)
{
    const float db = lvl > 0.0f ? juce::jmax (floorDb, 20.0f * std::log10 (lvl)) : floorDb;
    // Nearest, halves to even.
    return juce::jmax (0, (int) std::nearbyint ((double) (segments - red) + (double) db / (double) dbPer));
}

float KwMeterLevel::getLevel() const
{
    const juce::ScopedLock sl (dataLock);
    return level;
}

int KwMeterLevel::msUntilNextAnalysis (juce::uint32 now, juce::uint32 lastTick) noexcept
{
    // The meter's own ticks are its marks. A wake-up that came late, or a tick that did, already
    // served this tick.
    return msUntilBeforeNextMark ((int) ((now - lastTick) % (juce::uint32) timerMs), analysisLeadMs, analysisLeadMs);
}

int KwMeterLevel::useTimeSlice()
{
    KwGraphComp::useTimeSlice();

    // The framework's thread pauses a millisecond after some slices before it waits for the
    // next one. Nothing else is due by then, so that pause would be a second wake-up per tick
    // for nothing: a pending notification lets the thread pass straight on to its real wait.
    if (auto* thread = getAnalysisThread())
        thread->notify();

    if (areTicksLeftToOwner())
        return ownerTickedSliceMs;
    const juce::ScopedLock sl (dataLock);
    return msUntilNextAnalysis (juce::Time::getMillisecondCounter(), lastTickMs);
}

void KwMeterLevel::tick()
{
    int lit = 0;
    {
        const juce::ScopedLock sl (dataLock);
        lastTickMs = juce::Time::getMillisecondCounter();
        // A thread that wakes late (the feed and the tick often come in one host idle call)
        // would otherwise leave the level decayed by a tick, a segment low every other frame.
        analyseWhatCame();
        lit = segmentsForLevel (level, numSegments, redSegments, dbPerSegment);
        level = juce::jmax (0.0f, level * decayPerTick);
    }

    faces.call ([lit] (Face& face) { face.showLitSegments (lit); });
}

void KwMeterLevel::analysisEnded()
{
    {
        const juce::ScopedLock sl (dataLock);
        level = 0.0f;
        pendingPeak = 0.0f;
    }
    faces.call ([] (Face& face) { face.levelRests(); });
}
