#pragma once

#include <cmath>
#include <complex>
#include <vector>

namespace orvik_test
{
// Frequency response of a finite impulse response at one frequency (plain DFT sum in double).
inline std::complex<double> responseAt (const std::vector<float>& ir, double freq, double sampleRate)
{
    const double w = 2.0 * 3.14159265358979323846 * freq / sampleRate;
    std::complex<double> sum { 0.0, 0.0 };
    const std::complex<double> step = std::polar (1.0, -w);
    std::complex<double> rot { 1.0, 0.0 };
    for (size_t i = 0; i < ir.size(); ++i)
    {
        sum += (double) ir[i] * rot;
        rot *= step;
        if ((i & 1023) == 1023)
            rot /= std::abs (rot); // keeps the rotation on the unit circle over long responses
    }
    return sum;
}

inline double toDb (double magnitude) { return 20.0 * std::log10 (magnitude); }

// Log-spaced frequencies from lo to hi, inclusive.
inline std::vector<double> logFrequencies (double lo, double hi, int count)
{
    std::vector<double> f;
    for (int i = 0; i < count; ++i)
        f.push_back (lo * std::pow (hi / lo, (double) i / (double) (count - 1)));
    return f;
}
} // namespace orvik_test
