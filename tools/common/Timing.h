#pragma once

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

// The cost commands' clock and the median their figures are given as.
namespace orvikhost
{
using Clock = std::chrono::steady_clock;

inline double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

// The CPU time every thread of the process has had, in milliseconds: what a piece of work cost
// itself across the threads it runs on, which other processes on the same cores do not stretch as
// they stretch its wall time.
inline double processCpuMs()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return 1.0e3 * (double) t.tv_sec + 1.0e-6 * (double) t.tv_nsec;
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
