#pragma once

#include "KwGraphComp.h"

// A 16-segment level meter: 12 green, 2 yellow and 2 red segments of 3 dB each, 0 dBFS at the
// top of the yellow ones. Peaks are caught in 256-sample windows on the meter thread; a 30 ms
// timer turns the level into lit segments and lets it fall by about 27 dB a second.
//
// The meter thread analyses once per tick, a little before it, so each tick shows what arrived
// since the last one: waking it more often costs a context switch each time and shows nothing
// new, and the blocks in between queue up in the display buffer rather than being lost.
class KwMeter : public KwGraphComp
{
public:
    static constexpr float decayPerTick = 0.91f;
    static constexpr float floorDb = -100.0f;
    // How long before the expected tick the analysis runs: room for a late wake-up.
    static constexpr int analysisLeadMs = 10;

    KwMeter();

    void process() override;
    int useTimeSlice() override;
    void timerCallback() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void moved() override;

    // Segment colours (bottom to top) and the divider and frame colour; the images follow.
    void setSegmentColours (juce::Colour green, juce::Colour yellow, juce::Colour red);
    void setOutlineColour (juce::Colour outline);
    juce::Colour getSegmentColour (int segment) const;

    // The segment count for a level: 14 at 0 dBFS, one per 3 dB, none below about -40.5 dBFS.
    static int segmentsForLevel (float level, int numSegments = 16, int redSegments = 2, float dbPerSegment = 3.0f);

    float getLevel() const;
    int getLitSegments() const noexcept { return litSegments; }

    // Milliseconds from now until the next analysis, given the time of the last tick (both on
    // the millisecond counter).
    static int msUntilNextAnalysis (juce::uint32 now, juce::uint32 lastTick) noexcept;

protected:
    // A meter nobody shows would have fallen to rest by the time a window shows it again.
    void analysisEnded() override;

private:
    void renderImages();

    int redSegments = 2;
    int yellowSegments = 2;
    int greenSegments = 12;
    int numSegments = 16;
    float dbPerSegment = 3.0f;
    int litSegments = 0;
    int sampleCounter = 0;
    int peakWindowLength = 256;
    float pendingPeak = 0.0f;
    float level = 0.0f;
    bool needsFullRepaint = true;
    std::atomic<juce::uint32> lastTickMs { 0 };
    juce::Image litImage, unlitImage;
    juce::Colour unlitColour { 0xff423f3f };
    juce::Colour outlineColour { 0xff000000 };
    juce::Colour greenColour { 0xff00a968 };
    juce::Colour yellowColour { 0xfffff352 };
    juce::Colour redColour { 0xffea5549 };
    int width = 0, height = 0;
};
