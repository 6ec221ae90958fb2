#pragma once

#include "engine/KwMeterLevel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The face of a 16-segment level meter (KwMeterLevel): the lit segments of the level it shows,
// repainted when their count changes. A meter made without a level has one of its own; the
// processor's levels outlive the windows that show them.
class KwMeter : public juce::Component,
                private KwMeterLevel::Face
{
public:
    static constexpr int timerMs = KwGraphComp::timerMs;

    KwMeter();
    explicit KwMeter (KwMeterLevel& shownLevel);
    ~KwMeter() override;

    KwMeterLevel& getShownLevel() noexcept { return level; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void moved() override;

    // Segment colours (bottom to top) and the divider and frame colour; the images follow.
    void setSegmentColours (juce::Colour green, juce::Colour yellow, juce::Colour red);
    void setOutlineColour (juce::Colour outline);
    juce::Colour getSegmentColour (int segment) const;

    int getLitSegments() const noexcept { return litSegments; }

    // The shown level's own calls, for whoever holds the meter.
    static int segmentsForLevel (float lvl, int segments = 16, int red = 2, float dbPer = 3.0f)
    {
        return KwMeterLevel::segmentsForLevel (lvl, segments, red, dbPer);
    }
    static int msUntilNextAnalysis (juce::uint32 now, juce::uint32 lastTick) noexcept
    {
        return KwMeterLevel::msUntilNextAnalysis (now, lastTick);
    }
    void copySamples (const float* samples, int numSamples) { level.copySamples (samples, numSamples); }
    void copyPeakBlock (float absolutePeak, int numSamples) { level.copyPeakBlock (absolutePeak, numSamples); }
    int useTimeSlice() { return level.useTimeSlice(); }
    void timerCallback() { level.timerCallback(); }
    float getLevel() const { return level.getLevel(); }
    bool attachToThread (juce::TimeSliceThread& thread) { return level.attachToThread (thread); }
    void detachFromThread (juce::TimeSliceThread& thread) { level.detachFromThread (thread); }
    juce::TimeSliceThread* getAnalysisThread() const noexcept { return level.getAnalysisThread(); }
    bool isTimerRunning() const noexcept { return level.isTimerRunning(); }
    int getTimerInterval() const noexcept { return level.getTimerInterval(); }

private:
    void showLitSegments (int lit) override;
    void levelRests() override;
    void renderImages();

    std::unique_ptr<KwMeterLevel> ownLevel;
    KwMeterLevel& level;

public:
    // The level's: whoever feeds it hears when a thread starts and stops analysing it.
    std::function<void (bool analysed)>& onAnalysisChange = level.onAnalysisChange;

private:
    int yellowSegments = 2;
    int greenSegments = 12;
    int numSegments = KwMeterLevel::numSegments;
    int litSegments = 0;
    bool needsFullRepaint = true;
    juce::Image litImage, unlitImage;
    juce::Colour unlitColour { 0xff423f3f };
    juce::Colour outlineColour { 0xff000000 };
    juce::Colour greenColour { 0xff00a968 };
    juce::Colour yellowColour { 0xfffff352 };
    juce::Colour redColour { 0xffea5549 };
    int width = 0, height = 0;
};
