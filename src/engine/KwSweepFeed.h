#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

// The selected modulation signal on its way to the waveform sweep: the audio thread keeps one
// point every decimationStep samples, counted across blocks, in a fixed lock-free queue that
// the sweep empties on the message thread. A full queue drops points; the count goes on.
class KwSweepFeed
{
public:
    static constexpr int decimationStep = 128;
    // Points that may wait for the sweep; the queue itself keeps one slot free.
    static constexpr int maxPending = 256;
    static constexpr int capacity = maxPending + 1;

    // Set by the display that shows the sweep; the engine feeds only while it is set.
    std::atomic<bool> feedEnabled { false };

    // Audio thread.
    void push (const float* samples, int numSamples) noexcept;
    // Audio thread: the selection left the signals; the sweep draws what it holds and stands still.
    void pushSilence() noexcept;
    // Off the audio thread, never during a block: the next block starts a fresh count.
    void restartCount() noexcept { readPosition = 0; }

    // Reader: moves up to maxPoints points out, oldest first; returns how many.
    int pop (float* destination, int maxPoints) noexcept;
    // Reader: points waiting.
    int getNumReady() const noexcept { return fifo.getNumReady(); }
    // Reader: whether a silence call arrived since the last look.
    bool takeSilenceMark() noexcept { return silenceMark.exchange (false); }

    int getNumBlocksTaken() const noexcept { return blocksTaken.load(); }
    int getNumSilentBlocksTaken() const noexcept { return silentBlocksTaken.load(); }

private:
    juce::AbstractFifo fifo { capacity };
    std::array<float, capacity> points {};
    int readPosition = 0;
    std::atomic<bool> silenceMark { false };
    std::atomic<int> blocksTaken { 0 }, silentBlocksTaken { 0 };
};
