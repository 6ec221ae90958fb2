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
