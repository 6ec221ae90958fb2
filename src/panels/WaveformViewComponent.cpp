#include "WaveformViewComponent.h"

#include "editor/VuVOZIR2_ColorTheme.h"
#include "engine/kwdsp/KwRealtime.h"

WaveformViewComponent::WaveformViewComponent()
{
    drawColour = theme->getColour (15);
    startTimer (10);
}

WaveformViewComponent::~WaveformViewComponent()
{
    stopTimer();
}

void WaveformViewComponent::prepareBuffer (int maxBlockSize)
{
    const juce::ScopedLock sl (feedLock);
    feedBuffer.setSize (1, juce::jmax (1, maxBlockSize));
    feedBuffer.clear();
    feedCount = 0;
}

void WaveformViewComponent::fillBuffer (const float* samples, int numSamples)
{
    if (! feedEnabled.load())
        return;

    // The audio thread never waits for the drawing side: a busy view skips this block.
    const kw::ScopedTryLockRegion tryLockRegion;
    const juce::ScopedTryLock stl (feedLock);
    if (! stl.isLocked() || feedBuffer.getNumSamples() == 0)
        return;

    if (samples == nullptr)
    {
        feedBuffer.clear();
        feedCount = 0;
        silentBlocksTaken.fetch_add (1);
    }
    else
    {
        feedCount = juce::jlimit (0, feedBuffer.getNumSamples(), numSamples);
        feedBuffer.copyFrom (0, 0, samples, feedCount);
    }
    blocksTaken.fetch_add (1);
    process();
}

void WaveformViewComponent::process()
{
    // Runs under feedLock: one point per block keeps a full sweep at a few seconds of audio.
    if (feedCount <= 0)
        return;
    sweep[(size_t) sweepPos] = feedBuffer.getSample (0, feedCount - 1);
    sweepPos = (sweepPos + 1) % pointsPerSweep;
}

void WaveformViewComponent::timerCallback()
{
    if (isShowing())
        repaint();
}

void WaveformViewComponent::paint (juce::Graphics& g)
{
    std::vector<float> points;
    int start = 0;
    {
        const juce::ScopedLock sl (feedLock);
        points = sweep;
        start = sweepPos;
    }

    juce::Path path;
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    for (int i = 0; i < pointsPerSweep; ++i)
    {
        const float x = w * (float) i / (float) pointsPerSweep;
        const float y = h * (1.0f - juce::jlimit (0.0f, 1.0f, points[(size_t) ((start + i) % pointsPerSweep)]));
        if (i == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }
    g.setColour (drawColour);
    g.strokePath (path, juce::PathStrokeType (1.5f));
}
