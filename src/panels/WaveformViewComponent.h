#pragma once

#include "KwGraphComp.h"

#include <vector>

class KwSweepFeed;
class VuVOZIR2_ColorTheme;

// Sweep display of the selected modulation signal. The engine writes points into a feed; the
// sweep takes them on its own timer, so drawing never holds up the audio thread.
class WaveformViewComponent : public KwGraphComp
{
public:
    static constexpr int pointsPerSweep = 1024;

    WaveformViewComponent();
    ~WaveformViewComponent() override;

    // The feed belongs to the engine, which outlives this component.
    void setFeed (KwSweepFeed* feed) noexcept { sweepFeed = feed; }
    // The engine fills the feed only while a display that shows the sweep has switched it on.
    void setFeedEnabled (bool enabled) noexcept;

    void process() override;
    void paint (juce::Graphics&) override;
    void timerCallback() override;

private:
    juce::SharedResourcePointer<VuVOZIR2_ColorTheme> theme;
    juce::Colour drawColour;
    KwSweepFeed* sweepFeed = nullptr;
    std::vector<float> incoming = std::vector<float> (pointsPerSweep, 0.0f);
    std::vector<float> sweep = std::vector<float> (pointsPerSweep, 0.0f);
    int sweepPos = 0;
};
