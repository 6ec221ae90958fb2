#include "KwMeter.h"

#include <cmath>

KwMeter::KwMeter()
{
    // Every paint fills the whole meter, so nothing behind it needs painting.
    setOpaque (true);
    if (getWidth() > 0 && getHeight() > 0)
        resized();
}

void KwMeter::process()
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

int KwMeter::segmentsForLevel (float lvl, int segments, int red, float dbPer)
{
    const float db = lvl > 0.0f ? juce::jmax (floorDb, 20.0f * std::log10 (lvl)) : floorDb;
    // Nearest, halves to even.
    return juce::jmax (0, (int) std::nearbyint ((double) (segments - red) + (double) db / (double) dbPer));
}

float KwMeter::getLevel() const
{
    const juce::ScopedLock sl (dataLock);
    return level;
}

int KwMeter::msUntilNextAnalysis (juce::uint32 now, juce::uint32 lastTick) noexcept
{
    const int sinceTick = (int) ((now - lastTick) % (juce::uint32) timerMs);
    const int wait = timerMs - analysisLeadMs - sinceTick;
    // A wake-up that came late, or a tick that did, already served this tick.
    return wait < analysisLeadMs ? wait + timerMs : wait;
}

int KwMeter::useTimeSlice()
{
    KwGraphComp::useTimeSlice();

    // The framework's thread pauses a millisecond after some slices before it waits for the
    // next one. Nothing else is due by then, so that pause would be a second wake-up per tick
    // for nothing: a pending notification lets the thread pass straight on to its real wait.
    if (auto* thread = getAnalysisThread())
        thread->notify();

    return msUntilNextAnalysis (juce::Time::getMillisecondCounter(), lastTickMs.load (std::memory_order_relaxed));
}

void KwMeter::timerCallback()
{
    lastTickMs.store (juce::Time::getMillisecondCounter(), std::memory_order_relaxed);

    int lit = 0;
    {
        const juce::ScopedLock sl (dataLock);
        lit = segmentsForLevel (level, numSegments, redSegments, dbPerSegment);
        level = juce::jmax (0.0f, level * decayPerTick);
    }

    if (lit != litSegments || needsFullRepaint)
    {
        litSegments = lit;
        repaint();
    }
}

void KwMeter::analysisEnded()
{
    {
        const juce::ScopedLock sl (dataLock);
        level = 0.0f;
        pendingPeak = 0.0f;
    }
    litSegments = 0;
    needsFullRepaint = true;
}

juce::Colour KwMeter::getSegmentColour (int segment) const
{
    if (segment <= greenSegments)
        return greenColour;
    if (segment <= greenSegments + yellowSegments)
        return yellowColour;
    return redColour;
}

void KwMeter::setSegmentColours (juce::Colour green, juce::Colour yellow, juce::Colour red)
{
    greenColour = green;
    yellowColour = yellow;
    redColour = red;
    renderImages();
}

void KwMeter::setOutlineColour (juce::Colour outline)
{
    outlineColour = outline;
    renderImages();
}

void KwMeter::resized()
{
    renderImages();
}

void KwMeter::renderImages()
{
    width = getWidth();
    height = getHeight();
    if (width < 1 || height < 1)
    {
        litImage = {};
        unlitImage = {};
        needsFullRepaint = true;
        return;
    }

    litImage = juce::Image (juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
    unlitImage = juce::Image (juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
    juce::Graphics lit (litImage), unlit (unlitImage);
    lit.fillAll (unlitColour);
    unlit.fillAll (unlitColour);

    const float w = (float) width;
    const float s = (float) (height - 1) / (float) numSegments;
    for (int i = 1; i <= numSegments; ++i)
    {
        const float y = (float) (height - 1) - (float) i * s;
        lit.setColour (getSegmentColour (i));
        lit.fillRect (1.0f, y, w - 2.0f, s);
        unlit.setColour (unlitColour);
        unlit.fillRect (1.0f, y, w - 2.0f, s);
        for (auto* g : { &lit, &unlit })
        {
            g->setColour (outlineColour);
            g->drawLine (1.0f, y, w - 1.0f, y, 2.0f);
        }
    }
    for (auto* g : { &lit, &unlit })
    {
        g->setColour (outlineColour);
        g->drawRect (0, 0, width, height, 1);
    }
    needsFullRepaint = true;
}

void KwMeter::moved()
{
    needsFullRepaint = true;
}

void KwMeter::paint (juce::Graphics& g)
{
    g.fillAll (unlitColour);
    if (litImage.isValid() && unlitImage.isValid())
    {
        const int h = litImage.getHeight();
        const int w = litImage.getWidth();
        const int litHeight = (int) std::nearbyint ((double) h * litSegments / numSegments);
        g.drawImageAt (litImage, 0, 0);
        if (const int rows = juce::jmax (0, h - litHeight); rows > 0)
            g.drawImage (unlitImage, 0, 0, w, rows, 0, 0, w, rows);
    }
    needsFullRepaint = false;
}
