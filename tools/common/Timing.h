#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

// The cost commands' clock and the median their figures are given as.
namespace orvikhost
{
using Clock = std::chrono::steady_clock;

inline double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

// The middle value, or the mean of the two middle ones; 0 for none.
inline double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    const auto mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : 0.5 * (values[mid - 1] + values[mid]);
}
} // namespace orvikhost
