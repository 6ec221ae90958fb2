#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

// Test signals and measurements for the node tests.
namespace signaltools
{
inline std::vector<float> impulse (size_t length, size_t at = 0, float value = 1.0f)
{
    std::vector<float> x (length, 0.0f);

    if (at < length)
        x[at] = value;

    return x;
}

inline std::vector<float> sine (size_t length, double frequency, double sampleRate, float amplitude, size_t from = 0, size_t to = (size_t) -1)
{
    std::vector<float> x (length, 0.0f);

    for (size_t i = from; i < std::min (length, to); ++i)
        x[i] = amplitude * (float) std::sin (2.0 * 3.14159265358979323846 * frequency * (double) (i - from) / sampleRate);

    return x;
}

inline float peak (const std::vector<float>& x, size_t from = 0, size_t to = (size_t) -1)
{
    float p = 0.0f;

    for (size_t i = from; i < std::min (x.size(), to); ++i)
        p = std::max (p, std::abs (x[i]));

    return p;
}

inline double rms (const std::vector<float>& x, size_t from, size_t to)
{
    to = std::min (to, x.size());
    double sum = 0.0;

    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * (double) x[i];

    return to > from ? std::sqrt (sum / (double) (to - from)) : 0.0;
}

inline double absSum (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;

    for (size_t i = from; i < std::min (to, x.size()); ++i)
        sum += std::abs ((double) x[i]);

    return sum;
}

// Index of the first sample at or after `from` whose magnitude exceeds the threshold, or -1.
inline long firstAbove (const std::vector<float>& x, float threshold, size_t from = 0)
{
    for (size_t i = from; i < x.size(); ++i)
        if (std::abs (x[i]) > threshold)
            return (long) i;

    return -1;
}

// Starts of the separate events in a signal: a sample above the threshold after at least
// `minGap` samples at or below it.
inline std::vector<long> onsets (const std::vector<float>& x, float threshold, size_t minGap)
{
    std::vector<long> result;
    size_t quiet = minGap;

    for (size_t i = 0; i < x.size(); ++i)
    {
        if (std::abs (x[i]) > threshold)
        {
            if (quiet >= minGap)
                result.push_back ((long) i);

            quiet = 0;
        }
        else
        {
            ++quiet;
        }
    }

    return result;
}
} // namespace signaltools
