#include "kwWavetableHandler.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float twoPi = 6.2831855f;

float clampUnit (float y)
{
    return y < 0.0f ? 0.0f : std::min (y, 1.0f);
}

float sinShape (float p)
{
    // A raised cosine with a little of its second harmonic, so the peak is flatter than a sine's.
    auto y = std::cos (twoPi * p) * -0.5f + 0.46f;
    y += std::cos (p * 12.566371f) * 0.04f;
    return clampUnit (y);
}

float triShape (float p)
{
    const auto t = 2.0f * p;
    return t <= 1.0f ? t : 2.0f - t;
}

float expLogShape (float p)
{
    const auto d = 1.0f - 2.0f * std::abs (p - 0.5f);
    return p <= 0.5f ? std::pow (d, 2.8f) : std::pow (d, 0.3f);
}

float upShape (float p)
{
    return p;
}

float upC1Shape (float p)
{
    // 2^1.8: the two power halves meet at 0.5 with value 0.5.
    constexpr double joinFactor = 3.482202253184496;
    const auto x = (double) p;

    if (x < 0.5)
        return (float) (joinFactor * std::pow (x, 2.8));

    return (float) (1.0 - joinFactor * std::pow (1.0 - x, 2.8));
}

float upDownShape (float p)
{
    constexpr double slope = 1.85714; // 0.65 / 0.35: rises to 0.65 by p = 0.35
    const auto x = (double) p;

    if (x < 0.35)
        return (float) (slope * x);

    if (x < 0.65)
        return (float) (1.0 - x);

    return (float) (slope * x - 0.85714);
}

float rectUpShape (float p)
{
    // atan of a steep sine: a square wave with soft edges, high in the first half.
    const auto y = std::atan (100.0f * std::sin (twoPi * p)) * 2.0f * 0.31831f * 0.5f + 0.5f;
    return clampUnit (y);
}
} // namespace

std::function<float (float)> kwWavetableHandler::getWavetableFunc (int waveIndex) const
{
    switch (static_cast<LfoWaveIndex> (waveIndex))
    {
        case LfoWaveIndex::Sin:    return sinShape;
        case LfoWaveIndex::Tri:    return triShape;
        case LfoWaveIndex::ExpLog: return expLogShape;
        case LfoWaveIndex::Up:     return upShape;
        case LfoWaveIndex::UpC1:   return upC1Shape;
        case LfoWaveIndex::UpDown: return upDownShape;
        case LfoWaveIndex::RectUp: return rectUpShape;
        case LfoWaveIndex::Rnd:
        default:                   break;
    }

    return [] (float) { return 0.0f; };
}
