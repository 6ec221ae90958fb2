#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

// What a display shows, fed by the audio side: the message thread copies data in, a time-slice
// thread analyses it, and a timer on the message thread ticks while it is analysed. The display
// that paints it (panels/) only reads it, so the data can outlive every window.
class KwGraphComp : public juce::TimeSliceClient,
                    public juce::Timer
{
public:
    static constexpr int initialCapacity = 512;
    static constexpr int timeSliceMs = 5;
    static constexpr int timerMs = 30;
    // Samples that may wait for the analysis. Blocks arriving between two analyses queue up
    // behind each other so that none goes unseen; a backlog that nothing analyses (no thread
    // serves the display) starts over rather than grow.
    static constexpr int maxQueuedSamples = 16384;

    // Milliseconds from `nowMs` until the next mark of the display interval on the millisecond
    // counter, at least half an interval away. Every display of the process ticks on the same
    // marks, so one wake-up of the message thread serves them all; a tick that came late skips
    // the mark just ahead rather than come twice at once.
    static int msUntilNextTick (juce::uint32 nowMs) noexcept;
    // Whether a run at `nowMs` of whoever ticks displays is a tick, given the last tick: the first
    // run past a mark, at least half an interval after the last tick. Runs in between (a timer
    // that also serves faster work) leave the displays alone, so they fall at their own rate.
    static bool isTickDue (juce::uint32 nowMs, juce::uint32 lastTickMs) noexcept;

protected:
    // The one law of the display's wake-ups: from a point `sinceMarkMs` after a mark of the
    // display interval, the milliseconds until `aheadMs` before the next mark; a point nearer than
    // `atLeastMs` has already been served, and the one an interval later is meant.
    static int msUntilBeforeNextMark (int sinceMarkMs, int aheadMs, int atLeastMs) noexcept;

public:
    KwGraphComp();
    // Must already be off every time-slice thread.
    ~KwGraphComp() override;

    // Time-slice thread, under dataLock: analyses the data copied in since the last call.
    virtual void process() = 0;
    // Message thread. The buffer grows to the longest block handed over, so every sample counts.
    // A block that is not finite queues as silence, so it cannot hide the blocks beside it.
    virtual void copySamples (const float* samples, int numSamples);
    // Message thread: writes the value over the samples held now.
    virtual void copyPeakValue (float value);
    // Message thread: two channels merge sample by sample into the one of larger magnitude.
    virtual void copySamples (float** channels, int numSamples, int numChannels);
    int useTimeSlice() override;
    void timerCallback() override {}

    // Message thread: a block already reduced to its absolute peak by whoever fed it, held
    // as that many samples of that value.
    void copyPeakBlock (float absolutePeak, int numSamples);

    // Message thread. One thread analyses a display: a second one is refused, since two would
    // race on what the analysis keeps between slices. Registers the display as its client and
    // starts the display timer.
    bool attachToThread (juce::TimeSliceThread& thread);
    // Message thread: leaves the thread, waiting for a slice in progress, and stops the display
    // timer; no-op for another thread.
    void detachFromThread (juce::TimeSliceThread& thread);
    juce::TimeSliceThread* getAnalysisThread() const noexcept { return analysisThread.load(); }

    // Message thread, before the first attach: the display's ticks come from whoever holds it
    // rather than from a timer of its own, so that one timer can tick many displays at once.
    void leaveTicksToOwner() noexcept { ticksFromOwner = true; }
    bool areTicksLeftToOwner() const noexcept { return ticksFromOwner; }

    // Told on the attaching or detaching thread when a thread starts (true) or stops (false)
    // analysing this display, so that whoever feeds it can stop measuring for nobody.
    std::function<void (bool analysed)> onAnalysisChange;

protected:
    // Message thread, once the display has left its thread: nothing is analysed or shown now.
    virtual void analysisEnded() {}

    void ensureCapacity (int numSamples);
    // Under dataLock: where a copy of that many samples goes.
    int queuePosition (int numSamples) const noexcept;
    // Under dataLock: analyses what was copied in since the last analysis, if anything was.
    void analyseWhatCame();

    juce::CriticalSection dataLock;
    bool hasNewData = true;
    int bufferCapacity = initialCapacity;
    int numValidSamples = initialCapacity;
    juce::AudioBuffer<float> displayBuffer { 1, initialCapacity };
    // Written on the message thread, read by the analysis thread inside its own slices.
    std::atomic<juce::TimeSliceThread*> analysisThread { nullptr };
    bool ticksFromOwner = false;
};
