#pragma once

#include "KwGraphComp.h"

#include <vector>

class KwSweepFeed;
class VuVOZIR2_ColorTheme;

// Sweep display of the selected modulation signal: a line that grows from left to right, one
// point per 128 samples, and starts again at the left after 1024 points. The engine writes the
// points into a lock-free feed; the sweep takes them on its own timer in batches of at least 16,
// so the audio thread never waits for drawing and the drawing wakes at most every 16 points.
class WaveformViewComponent : public KwGraphComp
{
public:
    static constexpr int pointsPerSweep = 1024;
    static constexpr int minHandOver = 16;
    static constexpr int pollMs = 10;

    WaveformViewComponent();
    ~WaveformViewComponent() override;

    // The feed belongs to the engine, which outlives this component.
    void setFeed (KwSweepFeed* feed) noexcept { sweepFeed = feed; }
    // The engine fills the feed only while a display that shows the sweep has switched it on.
    void setFeedEnabled (bool enabled) noexcept;
    bool isFeedEnabled() const noexcept;

    // Takes effect at once, for the line drawn so far too.
    void setSweepColour (juce::Colour colour);
    juce::Colour getSweepColour() const noexcept { return sweepColour; }

    // Appends points to the sweep and rebuilds its path (message thread).
    void drawWavePath (const float* points, int numPoints);

    void process() override;
    int useTimeSlice() override { return 5; }
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    // The area the last hand-over asked to repaint: the whole sweep after a wrap, else the
    // strip where the line grew.
    juce::Rectangle<int> getLastRepaintArea() const noexcept { return lastRepaintArea; }

    // What is drawn: the points of the current sweep and its path.
    int getSweepIndex() const noexcept { return (int) sweepValues.size(); }
    const juce::Path& getSweepPath() const noexcept { return sweepPath; }
    juce::Rectangle<float> getPlotArea() const noexcept { return plotArea; }
    float getStrokeWidth() const noexcept { return strokeWidth; }

private:
    void rebuildPath();
    // The rounded line through points first to last of the sweep.
    juce::Path pathThrough (int first, int last) const;
    float pointX (int index) const noexcept;
    // How far from a point its stroke may reach sideways: half the width, a mitre of up to
    // three widths, and a pixel of anti-aliasing each side.
    float strokeReach() const noexcept { return 3.5f * strokeWidth + 2.0f; }
    void rebuildGradient();

    juce::SharedResourcePointer<VuVOZIR2_ColorTheme> theme;
    KwSweepFeed* sweepFeed = nullptr;
    juce::Rectangle<float> plotArea;
    std::vector<float> incoming;
    // The points of the sweep in progress, left to right; it starts full of zeros, so that real
    // points begin at the left edge.
    std::vector<float> sweepValues;
    float xStep = 1.0f / (float) pointsPerSweep;
    juce::Path sweepPath;
    float strokeWidth = 1.0f;
    juce::ColourGradient sweepGradient;
    juce::Colour sweepColour;
    float marginX = 0.0f, marginY = 0.0f;
    bool pathReady = false;
    juce::Rectangle<int> lastRepaintArea;
};
