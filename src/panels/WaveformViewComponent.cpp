#include "WaveformViewComponent.h"

#include "widgets/VuVOZIR2_ColorTheme.h"

#include <cmath>

WaveformViewComponent::WaveformViewComponent()
    : ownTrace (std::make_unique<KwSweepTrace>()), trace (*ownTrace)
{
    sweepColour = theme->getColour (15);
    // Every paint fills the whole display, so nothing behind it needs painting.
    setOpaque (true);
    startTimer (pollMs);
}

WaveformViewComponent::WaveformViewComponent (KwSweepTrace& shownTrace) : trace (shownTrace)
{
    sweepColour = theme->getColour (15);
    setOpaque (true);
    startTimer (pollMs);
}

WaveformViewComponent::~WaveformViewComponent()
{
    stopTimer();
}

void WaveformViewComponent::setFeedEnabled (bool enabled) noexcept
{
    trace.setFeedEnabled (enabled);

    // Nothing arrives while the feed is off, so the sweep only looks while it is on.
    if (enabled && ! ticksFromOwner)
        startTimer (pollMs);
}

void WaveformViewComponent::leaveTicksToOwner() noexcept
{
    ticksFromOwner = true;
    stopTimer();
}

void WaveformViewComponent::setSweepColour (juce::Colour colour)
{
    sweepColour = colour;
    rebuildGradient();
    repaint();
}

void WaveformViewComponent::process()
{
    int firstChanged = 0;
    if (trace.takeWaiting (firstChanged))
        showGrowth (firstChanged);
}

void WaveformViewComponent::timerCallback()
{
    process();
    if (! isFeedEnabled() || ticksFromOwner)
        stopTimer();
    else
        startTimer (KwGraphComp::msUntilNextTick (juce::Time::getMillisecondCounter()));
}

void WaveformViewComponent::drawWavePath (const float* points, int numPoints)
{
    if (numPoints <= 0)
        return;

    showGrowth (trace.append (points, numPoints));
}

void WaveformViewComponent::showGrowth (int firstChanged)
{
    // The line only grows at its end, so unless it starts over only the strip around the new
    // points changes: the old end (where the line had its cap) up to the new one.
    pathChanged();
    if (firstChanged < 0)
    {
        lastRepaintArea = getLocalBounds();
    }
    else
    {
        const auto reach = strokeReach();
        const auto left = pointX (firstChanged - 1) - reach;
        const auto right = pointX ((int) trace.getPoints().size() - 1) + reach;
        lastRepaintArea = juce::Rectangle<float> (left, 0.0f, right - left, (float) getHeight())
                              .getSmallestIntegerContainer()
                              .getIntersection (getLocalBounds());
    }
    repaint (lastRepaintArea);
}

float WaveformViewComponent::pointX (int index) const noexcept
{
    return juce::jlimit (0.0f, juce::jmax (0.0f, plotArea.getRight()),
                         2.0f * marginX + (float) juce::jmax (0, index) * xStep * plotArea.getWidth());
}

juce::Path WaveformViewComponent::pathThrough (int first, int last) const
{
    juce::Path path;
    const auto plotHeight = plotArea.getHeight();
    for (int b = first; b <= last; ++b)
    {
        // 1 at the top of the plot, 0 at its bottom; anything beyond stays on the edge.
        const auto y = 2.0f * marginY + juce::jlimit (0.0f, 1.0f, 1.0f - trace.getPoints()[(size_t) b]) * plotHeight;
        if (b == first)
            path.startNewSubPath (pointX (b), y);
        else
            path.lineTo (pointX (b), y);
    }
    return path.createPathWithRoundedCorners (8.0f);
}

void WaveformViewComponent::pathChanged() noexcept
{
    pathStale = true;
    pathReady = true;
}

const juce::Path& WaveformViewComponent::getSweepPath() const
{
    if (pathStale)
    {
        sweepPath = pathThrough (0, (int) trace.getPoints().size() - 1);
        pathStale = false;
    }
    return sweepPath;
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
    pathChanged();
}

void WaveformViewComponent::paint (juce::Graphics& g)
{
    g.fillAll (theme->getColour (4).brighter (0.08f));

    if (! pathReady)
        return;

    g.setGradientFill (sweepGradient);
    const juce::PathStrokeType stroke (strokeWidth, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    // Stroking the whole line costs in proportion to its length wherever it is clipped, so a
    // strip is drawn from the part of the line that can reach it. Its ends lie further out
    // than any cap or mitre of theirs reaches, and each rounded corner depends only on its
    // neighbours, so inside the strip the picture is the whole line's.
    const auto clip = g.getClipBounds();
    const auto step = xStep * plotArea.getWidth();
    const int last = (int) trace.getPoints().size() - 1;
    if (last < 1 || step <= 0.0f || (clip.getX() <= 0 && clip.getRight() >= getWidth()))
    {
        g.strokePath (getSweepPath(), stroke);
        return;
    }

    const auto reach = strokeReach();
    const auto indexAt = [this, step] (float x) { return (x - 2.0f * marginX) / step; };
    const int first = juce::jmax (0, (int) std::floor (indexAt ((float) clip.getX() - reach)) - 2);
    const int end = juce::jmin (last, (int) std::ceil (indexAt ((float) clip.getRight() + reach)) + 2);
    if (first < end)
        g.strokePath (pathThrough (first, end), stroke);
}
