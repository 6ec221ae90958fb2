#include "WaveformViewComponent.h"

#include "editor/VuVOZIR2_ColorTheme.h"
#include "engine/KwSweepFeed.h"

WaveformViewComponent::WaveformViewComponent()
{
    incoming.resize ((size_t) KwSweepFeed::capacity);
    sweepValues.reserve ((size_t) pointsPerSweep);
    sweepValues.assign ((size_t) pointsPerSweep, 0.0f);
    sweepColour = theme->getColour (15);
    startTimer (pollMs);
}

WaveformViewComponent::~WaveformViewComponent()
{
    stopTimer();
}

void WaveformViewComponent::setFeedEnabled (bool enabled) noexcept
{
    if (sweepFeed != nullptr)
        sweepFeed->feedEnabled.store (enabled);

    // Nothing arrives while the feed is off, so the sweep only looks while it is on.
    if (enabled)
        startTimer (pollMs);
}

bool WaveformViewComponent::isFeedEnabled() const noexcept
{
    return sweepFeed != nullptr && sweepFeed->feedEnabled.load();
}

void WaveformViewComponent::setSweepColour (juce::Colour colour)
{
    sweepColour = colour;
    rebuildGradient();
    repaint();
}

void WaveformViewComponent::process()
{
    if (sweepFeed == nullptr)
        return;

    // A silent call means the selection left the sweep's sources: what is still waiting is
    // drawn, and then the sweep stands still.
    const auto silence = sweepFeed->takeSilenceMark();
    if (sweepFeed->getNumReady() < minHandOver && ! silence)
        return;

    const auto n = sweepFeed->pop (incoming.data(), (int) incoming.size());
    if (n > 0)
        drawWavePath (incoming.data(), n);
}

void WaveformViewComponent::timerCallback()
{
    process();
    if (! isFeedEnabled())
        stopTimer();
}

void WaveformViewComponent::drawWavePath (const float* points, int numPoints)
{
    for (int i = 0; i < numPoints; ++i)
    {
        if ((int) sweepValues.size() >= pointsPerSweep)
            sweepValues.clear();
        sweepValues.push_back (points[i]);
    }

    rebuildPath();
    repaint();
}

void WaveformViewComponent::rebuildPath()
{
    juce::Path path;
    const auto plotWidth = plotArea.getWidth();
    const auto plotHeight = plotArea.getHeight();

    for (size_t b = 0; b < sweepValues.size(); ++b)
    {
        const auto x = juce::jlimit (0.0f, juce::jmax (0.0f, plotArea.getRight()),
                                     2.0f * marginX + (float) b * xStep * plotWidth);
        // 1 at the top of the plot, 0 at its bottom; anything beyond stays on the edge.
        const auto y = 2.0f * marginY + juce::jlimit (0.0f, 1.0f, 1.0f - sweepValues[b]) * plotHeight;
        if (b == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }

    sweepPath = path.createPathWithRoundedCorners (8.0f);
    pathReady = true;
}

void WaveformViewComponent::rebuildGradient()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // Faint at both edges, brightest in the middle.
    sweepGradient = juce::ColourGradient (sweepColour.withAlpha ((juce::uint8) 0x05), 0.0f, 0.5f * h,
                                          sweepColour.withAlpha ((juce::uint8) 0x05), w, 0.5f * h, false);
    sweepGradient.addColour (0.5, sweepColour.brighter (0.9f).withAlpha (sweepColour.getFloatAlpha()));
}

void WaveformViewComponent::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    plotArea = { 0.1f * h, 0.1f * h, juce::jmax (w - 0.2f * h, 0.0f), juce::jmax (0.8f * h, 0.0f) };
    marginX = marginY = 0.05f * h;
    strokeWidth = juce::jlimit (1.0f, 4.5f, 0.035f * plotArea.getHeight());
    rebuildGradient();
    rebuildPath();
}

void WaveformViewComponent::paint (juce::Graphics& g)
{
    g.fillAll (theme->getColour (4).brighter (0.08f));

    if (pathReady)
    {
        g.setGradientFill (sweepGradient);
        g.strokePath (sweepPath, juce::PathStrokeType (strokeWidth, juce::PathStrokeType::mitered,
                                                       juce::PathStrokeType::butt));
    }
}
