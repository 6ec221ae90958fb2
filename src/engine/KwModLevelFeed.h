#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// The modulation levels the engine publishes every 40 ms of audio, for the level bars.
// The serial moves on with every publication so the reader copies only what is new.
class KwModLevelFeed
{
public:
    static constexpr int numSignals = 10;

    // Audio thread: entries 9 down to 1 first, entry 0 last, then the serial.
    void store (int signal, float level) noexcept { levels[(size_t) signal].store (level, std::memory_order_relaxed); }
    void publish() noexcept { serial.fetch_add (1, std::memory_order_release); }

    // Reader.
    std::uint32_t getSerial() const noexcept { return serial.load (std::memory_order_acquire); }
    float getLevel (int signal) const noexcept { return levels[(size_t) signal].load (std::memory_order_relaxed); }

private:
    std::array<std::atomic<float>, numSignals> levels {};
    std::atomic<std::uint32_t> serial { 0 };
};
