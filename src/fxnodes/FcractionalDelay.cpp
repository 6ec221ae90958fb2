#include "FcractionalDelay.h"

#include <cmath>

void FcractionalDelay::makeDelayLineWithSec (float seconds)
{
    sizeSeconds = seconds;
    // At least one sample, so the interpolation partner of a read always exists.
    capacity = juce::jmax (1, (int) (seconds * sampleRate));

    // One spare sample per channel: the first write lands there, later writes wrap to the start.
    const auto perChannel = (size_t) capacity + 1;
    storage.allocate (perChannel * 2, true);

    for (size_t ch = 0; ch < channels.size(); ++ch)
    {
        auto& c = channels[ch];
        c.start = storage.get() + ch * perChannel;
        c.end = c.start + capacity;
        c.write = c.end;
    }

    reset();
}

float FcractionalDelay::read (int channel, float timeSeconds) noexcept
{
    auto& c = channels[(size_t) channel];

    if (timeSeconds != c.lastTime)
    {
        auto x = timeSeconds * sampleRate;
        // Beyond the capacity the read would leave the ring; no caller asks for that.
        x = x >= 0.0f ? juce::jmin (x, (float) capacity) : 0.0f;

        const auto whole = std::floor (x);
        c.delay = (int) whole;
        c.fraction = x - whole;
        c.lastTime = timeSeconds;
    }

    auto p = (int) (c.write - c.start) - c.delay;

    if (p < 0)
        p += capacity;

    auto q = p - 1;

    if (q < 0)
        q += capacity;

    const auto a = c.start[p];
    return a + (c.start[q] - a) * c.fraction;
}

void FcractionalDelay::write (int channel, float sample) noexcept
{
    auto& c = channels[(size_t) channel];
    *c.write = sample;

    if (++c.write >= c.end)
        c.write = c.start;
}

void FcractionalDelay::reset() noexcept
{
    if (storage != nullptr)
        juce::FloatVectorOperations::clear (storage.get(), 2 * (capacity + 1));

    for (auto& c : channels)
    {
        c.delay = 0;
        c.fraction = 0.0f;
        c.lastTime = 0.0f;
    }
}
