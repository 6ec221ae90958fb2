#pragma once

#include <array>
#include <atomic>
#include <cmath>

// Levels on their way from the audio thread to the meters. Each block's absolute peak and
// length fold into per-channel accumulators; the reader takes and clears them. Nothing waits,
// and no block between two reads goes unmetered however rarely the reader comes.
class KwPeakFeed
{
public:
    static constexpr int maxChannels = 6;

    struct Taken
    {
        float peak = 0.0f;
        int numSamples = 0;
    };

    // Audio thread. A non-finite peak counts as silence.
    void add (int channel, float absolutePeak, int numSamples) noexcept
    {
        auto& c = channels[(size_t) channel];
        if (std::isfinite (absolutePeak))
        {
            float current = c.peak.load (std::memory_order_relaxed);
            while (absolutePeak > current
                   && ! c.peak.compare_exchange_weak (current, absolutePeak, std::memory_order_relaxed))
            {
            }
        }
        c.numSamples.fetch_add (numSamples, std::memory_order_release);
    }

    // Whoever shows the levels says when a display starts and stops analysing them. While
    // none does, the audio thread reads this once per block and measures no peaks at all.
    void addReader() noexcept { readers.fetch_add (1, std::memory_order_relaxed); }
    void removeReader() noexcept { readers.fetch_sub (1, std::memory_order_relaxed); }
    bool isRead() const noexcept { return readers.load (std::memory_order_relaxed) > 0; }

    // Reader: what arrived since the last take; numSamples 0 when nothing did.
    Taken take (int channel) noexcept
    {
        auto& c = channels[(size_t) channel];
        Taken t;
        t.numSamples = c.numSamples.exchange (0, std::memory_order_acquire);
        t.peak = c.peak.exchange (0.0f, std::memory_order_relaxed);
        return t;
    }

private:
    struct Channel
    {
        std::atomic<float> peak { 0.0f };
        std::atomic<int> numSamples { 0 };
    };

    std::array<Channel, maxChannels> channels;
    std::atomic<int> readers { 0 };
};
