#include "WaveformViewComponent.h"

#include "editor/VuVOZIR2_ColorTheme.h"
#include "engine/KwSweepFeed.h"

WaveformViewComponent::WaveformViewComponent()
{
    drawColour = theme->getColour (15);
    startTimer (10);
}

WaveformViewComponent::~WaveformViewComponent()
{
    stopTimer();
}

void WaveformViewComponent::setFeedEnabled (bool enabled) noexcept
{
    if (sweepFeed != nullptr)
        sweepFeed->feedEnabled.store (enabled);
}

void WaveformViewComponent::process()
{
    if (sweepFeed == nullptr)
        return;

    const int n = sweepFeed->pop (incoming.data(), (int) incoming.size());
    for (int i = 0; i < n; ++i)
    {
        sweep[(size_t) sweepPos] = incoming[(size_t) i];
        sweepPos = (sweepPos + 1) % pointsPerSweep;
    }
    sweepFeed->takeSilenceMark();
}

void WaveformViewComponent::timerCallback()
{
    process();
    if (isShowing())
        repaint();
}

void WaveformViewComponent::paint (juce::Graphics& g)
{
    const auto& points = sweep;
    const int start = sweepPos;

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
