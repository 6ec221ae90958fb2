/*
 * Builds the eight waveform outlines once, in the order of the waveform button's name list. They
 * are a sine arch, a triangle, an exponential-then-logarithmic hump, a straight rise, an eased
 * rise, an up-down zigzag, a single step and a staircase. Each is an open line in the 100-unit box
 * that the buttons stroke.
 */
#include "LfoWavePath.h"

#include <cmath>

namespace
{
// The list must hold at least one point, since the first one starts the subpath.
juce::Path polyline (std::initializer_list<juce::Point<float>> points)
{
    juce::Path p;
    auto it = points.begin();
    p.startNewSubPath (*it);
    for (++it; it != points.end(); ++it)
        p.lineTo (*it);
    return p;
}
} // namespace

LfoWavePath::LfoWavePath()
{
    createWaveformPath();
}

void LfoWavePath::createWaveformPath()
{
    constexpr float pi = juce::MathConstants<float>::pi;

    // Sin: one arch, wider than the box so that its flanks run steep at both edges.
    auto& sine = paths[0];
    sine.startNewSubPath (-11.0f, 93.0f);
    for (int k = 0; k < 100; ++k)
        sine.lineTo (-11.0f + 1.22f * (float) k, 93.0f + 93.0f * std::sin (-pi * (float) k / 100.0f));

    paths[1] = polyline ({ { 0.0f, 93.0f }, { 50.0f, 20.0f }, { 100.0f, 93.0f } });

    // ExpLog: an exponential rise to the top, then a logarithmic fall.
    auto& expLog = paths[2];
    expLog.startNewSubPath (0.0f, 93.0f);
    for (int k = 0; k < 100; ++k)
    {
        // b is a tent shape: 0 at both ends, 1 at k 50. The rise uses b to the power 2.8, so k 25
        // gives 0.5^2.8 ≈ 0.14 and y ≈ 79.6. The fall uses the square root, so it stays high and
        // drops late.
        const float b = 1.0f - 2.0f * std::abs (0.01f * (float) k - 0.5f);
        const float v = k <= 50 ? std::pow (b, 2.8f) : std::sqrt (b);
        expLog.lineTo ((float) k, 93.0f - 93.0f * v);
    }
    expLog.lineTo (100.0f, 93.0f);

    paths[3] = polyline ({ { 0.0f, 93.0f }, { 100.0f, 20.0f } });

    // UpC1: an S-shaped ease up, two power curves meeting in the middle.
    auto& ease = paths[4];
    ease.startNewSubPath (0.0f, 93.0f);
    constexpr double twoRootTwo = 2.8284271247461903;
    for (int l = 1; l < 100; ++l)
    {
        const double t = (double) (0.01f * (float) l);
        // Both halves give 0.5 at t 0.5, since 2√2 × 0.5^2.5 = 0.5, so they meet smoothly. The
        // curve spans 73 units, from y 93 up to y 20.
        const double e = l <= 49 ? twoRootTwo * std::pow (t, 2.5) : 1.0 - twoRootTwo * std::pow (1.0 - t, 2.5);
        ease.lineTo ((float) l, (float) (93.0 - 73.0 * e));
    }

    paths[5] = polyline ({ { 0.0f, 93.0f }, { 25.0f, 37.0f }, { 75.0f, 76.0f }, { 100.0f, 20.0f } });
    paths[6] = polyline ({ { 10.0f, 85.0f }, { 50.0f, 85.0f }, { 50.0f, 25.0f }, { 90.0f, 25.0f } });
    paths[7] = polyline ({ { 0.0f, 50.0f }, { 16.5f, 50.0f }, { 16.5f, 40.0f }, { 33.0f, 40.0f }, { 33.0f, 93.0f },
                           { 49.5f, 93.0f }, { 49.5f, 71.0f }, { 66.0f, 71.0f }, { 66.0f, 20.0f }, { 82.5f, 20.0f },
                           { 82.5f, 50.0f }, { 100.0f, 50.0f } });
}
