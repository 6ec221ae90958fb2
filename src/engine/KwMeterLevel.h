#pragma once

#include "KwGraphComp.h"

// The level a 16-segment meter shows: 12 green, 2 yellow and 2 red segments of 3 dB each, 0 dBFS
// at the top of the yellow ones. Peaks are caught in 256-sample windows on the meter thread; a
// 30 ms tick turns the level into lit segments for the faces that show it and lets it fall by
// about 27 dB a second.
//
// The meter thread analyses once per tick, a little before it, so each tick shows what arrived
// since the last one: waking it more often costs a context switch each time and shows nothing
// new, and the blocks in between queue up in the display buffer rather than being lost. A tick
// analyses what the thread has not yet seen itself. A level whose owner feeds and ticks it in
// one timer (leaveTicksToOwner) is analysed by its ticks alone: the feed comes right before the
// tick, so the thread would only wake to find nothing.
class KwMeterLevel : public KwGraphComp
{
public:
    static constexpr float decayPerTick = 0.91f;
    static constexpr float floorDb = -100.0f;
    // How long before the expected tick the analysis runs: room for a late wake-up.
    static constexpr int analysisLeadMs = 10;
    static constexpr int numSegments = 16;
    static constexpr int redSegments = 2;
    static constexpr float dbPerSegment = 3.0f;

    // What shows the level: told on the message thread at every tick, and when the level has
    // left its thread and rests.
    class Face
    {
    public:
        virtual ~Face() = default;
        virtual void showLitSegments (int lit) = 0;
        virtual void levelRests() = 0;
    };

    KwMeterLevel() = default;
    ~KwMeterLevel() override;

    // Message thread; a face removes itself before it goes.
    void addFace (Face& face) { faces.add (&face); }
    void removeFace (Face& face) { faces.remove (&face); }

    void process() override;
    int useTimeSlice() override;
    void timerCallback() override { tick(); }
    // Message thread: one display tick. Whatever was handed over before it is analysed first,
    // so the tick shows it whether or not the thread has come round to it.
    void tick();

    // The segment count for a level: 14 at 0 dBFS, one per 3 dB, none below about -40.5 dBFS.
    static int segmentsForLevel (float level, int numSegments = 16, int redSegments = 2, float dbPerSegment = 3.0f);

    float getLevel() const;

    // Milliseconds from now until the next analysis, given the time of the last tick (both on
    // the millisecond counter).
    static int msUntilNextAnalysis (juce::uint32 now, juce::uint32 lastTick) noexcept;
    // How long the thread leaves a level whose owner feeds and ticks it in one go: its ticks
    // analyse what came, so the thread only looks in now and then (its own longest wait).
    static constexpr int ownerTickedSliceMs = 500;

protected:
    // A level nobody shows would have fallen to rest by the time a window shows it again.
    void analysisEnded() override;

private:
    int sampleCounter = 0;
    int peakWindowLength = 256;
    float pendingPeak = 0.0f;
    float level = 0.0f;
    juce::uint32 lastTickMs = 0;
    juce::ListenerList<Face> faces;
};
