#include "NodeMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using namespace nodemeasure;

struct CombCase
{
    float delayKnob;
    bool crossFeedback;
    double leftSeconds, rightSeconds; // comb delay of each channel
};

void PrintTo (const CombCase& c, std::ostream* os)
{
    *os << "Delay1 " << c.delayKnob << (c.crossFeedback ? ", XFB" : "");
}

class CombSpacing : public ::testing::TestWithParam<std::tuple<double, CombCase>>
{
};

// The first repeat of an impulse comes one comb delay (plus the one sample the loop value
// waits before it enters the line) after the impulse, on each channel.
TEST_P (CombSpacing, FirstRepeatArrivesOneCombDelayLater)
{
    const auto [sampleRate, c] = GetParam();
    NodeTestRig rig (9, sampleRate);
    // Allpass delay long and its coefficient at 0.9, so the repeat passes it almost directly.
    rig.setKnobs ({ c.delayKnob, 1.0f, 0.5f, 1.0f });
    rig.setButtons ({ 0.0f, 0.0f, c.crossFeedback ? 1.0f : 0.0f, 0.0f });

    // The delay positions glide from 0 with a 0.35 s time constant.
    rig.settle (5.0);
    const auto [left, right] = impulseResponse (rig, (int) (0.05 * sampleRate));

    for (const auto& [output, seconds] : { std::pair { &left, c.leftSeconds }, std::pair { &right, c.rightSeconds } })
    {
        const auto expected = 1.0 + seconds * sampleRate;
        const auto peak = peakIndex (*output, 8, (int) (1.5 * expected));
        EXPECT_NEAR ((double) peak, expected, 1.5) << "expected " << seconds * 1000.0 << " ms";
    }
}

// 0.01 + 0.015 x position seconds, the position limited to 0.001 ... 0.999999; with XFB the
// right comb is 10 % longer.
const CombCase combCases[] = {
    { 0.0f, false, 0.010015, 0.010015 },
    { 0.5f, false, 0.0175, 0.0175 },
    { 1.0f, false, 0.02499999, 0.02499999 },
    { 0.5f, true, 0.0175, 0.01925 },
    { 1.0f, true, 0.02499999, 0.02749999 },
};

INSTANTIATE_TEST_SUITE_P (Table, CombSpacing,
                          ::testing::Combine (::testing::Values (44100.0, 48000.0, 192000.0), ::testing::ValuesIn (combCases)));

TEST (CombNode, RepeatsFollowTheCombDelayInTheSpectrum)
{
    // Without the allpass's own delay in the way (coefficient 0.9), the loop's resonances sit
    // at multiples of 1 / (comb delay + one sample).
    const auto sampleRate = 48000.0;
    NodeTestRig rig (9, sampleRate);
    rig.setKnobs ({ 0.5f, 1.0f, 1.0f, 1.0f });
    rig.settle (5.0);
    const auto ir = impulseResponse (rig, 1 << 16).first;
    const auto spectrum = magnitudeSpectrum (ir, 16);
    const auto binHz = sampleRate / (double) (1 << 16);
    const auto spacing = sampleRate / (1.0 + 0.0175 * sampleRate);

    // The strongest resonances between 1 and 4 kHz lie on the harmonic grid of that spacing.
    for (int harmonic = (int) (1000.0 / spacing); harmonic < (int) (4000.0 / spacing); harmonic += 7)
    {
        const auto lo = (size_t) (((double) harmonic - 0.3) * spacing / binHz);
        const auto hi = (size_t) (((double) harmonic + 0.3) * spacing / binHz);
        const auto peak = std::max_element (spectrum.begin() + (long) lo, spectrum.begin() + (long) hi) - spectrum.begin();
        EXPECT_NEAR ((double) peak * binHz, harmonic * spacing, 0.1 * spacing) << "harmonic " << harmonic;
    }
}
} // namespace

namespace
{
TEST (CombNode, LoopLowPassStaysBelowHalfTheSampleRate)
{
    // Below 24 kHz the loop's fixed 12 kHz low-pass would sit above half the sample rate,
    // where its coefficient exceeds 1 and the loop runs away; it is held just below instead.
    for (const auto sampleRate : { 22050.0, 16000.0 })
    {
        NodeTestRig rig (9, sampleRate);
        rig.setKnobs ({ 0.5f, 0.5f, 1.0f, 0.5f });
        std::mt19937 rng (7);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        std::vector<float> left ((size_t) (5.0 * sampleRate)), right (left.size());

        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = noise (rng);
            right[i] = noise (rng);
        }

        rig.run (left, right);

        for (const auto* output : { &left, &right })
            for (auto x : *output)
                ASSERT_TRUE (std::isfinite (x) && std::abs (x) < 20.0f) << sampleRate << " Hz";
    }
}
} // namespace
