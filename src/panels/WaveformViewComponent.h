#pragma once

#include "engine/KwGraphComp.h"
#include "engine/KwSweepTrace.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KwSweepFeed;
class VuVOZIR2_ColorTheme;

// Sweep display of the selected modulation signal (KwSweepTrace): a line that grows from left to
// right and starts again at the left after a whole sweep. The face takes the trace's points on
// its own timer, so the drawing wakes at most every 16 points. A sweep made without a trace has
// one of its own; the processor's trace outlives the windows that show it.
class WaveformViewComponent : public juce::Component,
                              public juce::Timer
{
public:
    static constexpr int pointsPerSweep = KwSweepTrace::pointsPerSweep;
    static constexpr int minHandOver = KwSweepTrace::minHandOver;
    // Points come in batches at most every 16 (about 43 ms at 48 kHz): looking once per display
    // tick, on the meters' marks, shows each batch in a frame of its own and wakes the message
    // thread no more often.
    static constexpr int pollMs = KwGraphComp::timerMs;

    WaveformViewComponent();
    explicit WaveformViewComponent (KwSweepTrace& shownTrace);
    ~WaveformViewComponent() override;

    void setFeed (KwSweepFeed* feed) noexcept { trace.setFeed (feed); }
    // The sweep only looks for points while the feed is on.
    void setFeedEnabled (bool enabled) noexcept;
    bool isFeedEnabled() const noexcept { return trace.isFeedEnabled(); }
    // From now on whoever holds the sweep has it look for points (`process`) at the display
    // ticks, together with the other displays, rather than on a timer of its own.
    void leaveTicksToOwner() noexcept;

    // Takes effect at once, for the line drawn so far too.
    void setSweepColour (juce::Colour colour);
    juce::Colour getSweepColour() const noexcept { return sweepColour; }

    // Appends points to the sweep and repaints where it grew (message thread).
    void drawWavePath (const float* points, int numPoints);

    // Takes the points waiting in the feed and shows them.
    void process();
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    // The area the last hand-over asked to repaint: the whole sweep after a wrap, else the
    // strip where the line grew.
    juce::Rectangle<int> getLastRepaintArea() const noexcept { return lastRepaintArea; }

    // What is drawn: the points of the current sweep and its path.
    int getSweepIndex() const noexcept { return (int) trace.getPoints().size(); }
    const juce::Path& getSweepPath() const;
    juce::Rectangle<float> getPlotArea() const noexcept { return plotArea; }
    float getStrokeWidth() const noexcept { return strokeWidth; }

private:
    // Repaints what changed from `firstChanged` on (-1: everything).
    void showGrowth (int firstChanged);
    // The whole line is built only when a paint or a caller needs all of it: a frame's paint
    // mostly strokes the strip where the line grew.
    void pathChanged() noexcept;
    // The rounded line through points first to last of the sweep.
    juce::Path pathThrough (int first, int last) const;
    float pointX (int index) const noexcept;
    // How far from a point its stroke may reach sideways: half the width, a mitre of up to
    // three widths, and a pixel of anti-aliasing each side.
    float strokeReach() const noexcept { return 3.5f * strokeWidth + 2.0f; }
    void rebuildGradient();

    juce::SharedResourcePointer<VuVOZIR2_ColorTheme> theme;
    std::unique_ptr<KwSweepTrace> ownTrace;
    KwSweepTrace& trace;
    juce::Rectangle<float> plotArea;
    float xStep = 1.0f / (float) pointsPerSweep;
    mutable juce::Path sweepPath;
    mutable bool pathStale = true;
    float strokeWidth = 1.0f;
    juce::ColourGradient sweepGradient;
    juce::Colour sweepColour;
    float marginX = 0.0f, marginY = 0.0f;
    bool pathReady = false;
    juce::Rectangle<int> lastRepaintArea;
    bool ticksFromOwner = false;
};
