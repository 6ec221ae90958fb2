#include "NodeMeasure.h"

#include "fxnodes/KwFxNode_Formant2.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace nodemeasure;

constexpr double pi = juce::MathConstants<double>::pi;

struct VowelCase
{
    const char* name;
    float vowelKnob, groupKnob;
    std::array<double, 3> formants; // Hz
    std::array<double, 3> levels;   // dB
};

void PrintTo (const VowelCase& c, std::ostream* os)
{
    *os << c.name;
}

// Three band-passes with damping 0.17 (peak gain 1 / 0.17 at the centre), each weighted by
// its formant's level, summed.
std::complex<double> expectedResponse (const VowelCase& c, double f, double sampleRate)
{
    std::complex<double> sum;

    for (size_t b = 0; b < 3; ++b)
    {
        const auto w = std::tan (pi * f / sampleRate) / std::tan (pi * c.formants[b] / sampleRate);
        const std::complex<double> s (0.0, w);
        sum += std::pow (10.0, c.levels[b] / 20.0) * s / (s * s + 0.17 * s + 1.0);
    }

    return sum;
}

class FormantResponse : public ::testing::TestWithParam<std::tuple<double, VowelCase>>
{
};

TEST_P (FormantResponse, PeaksSitOnTheVowelsFormants)
{
    const auto [sampleRate, c] = GetParam();
    NodeTestRig rig (8, sampleRate);
    rig.params[0] = c.vowelKnob;
    rig.params[2] = c.groupKnob;
    rig.params[3] = 0.0f;

    // The bands glide up from 0 Hz with a 30 ms half-life at knob 2's centre.
    rig.settle (1.0);
    const auto order = sampleRate > 100000.0 ? 18 : 16;
    const auto ir = impulseResponse (rig, 1 << order).first;

    for (size_t b = 0; b < 3; ++b)
    {
        const auto f = c.formants[b];
        SCOPED_TRACE (testing::Message() << "formant " << b + 1 << " at " << f << " Hz");
        EXPECT_NEAR (toDb (std::abs (responseAt (ir, f, sampleRate))), toDb (std::abs (expectedResponse (c, f, sampleRate))),
                     0.1);
    }

    // Each formant is a peak of the response: the largest value within 6 % of it lies inside
    // that span, within 5 % of the formant (the skirts of the other bands shift it a little).
    const auto spectrum = magnitudeSpectrum (ir, order);
    const auto binHz = sampleRate / (double) (1 << order);

    for (size_t b = 0; b < 3; ++b)
    {
        const auto f = c.formants[b];
        const auto lo = (size_t) (0.94 * f / binHz), hi = (size_t) (1.06 * f / binHz);
        const auto peak = (size_t) (std::max_element (spectrum.begin() + (long) lo, spectrum.begin() + (long) hi + 1) - spectrum.begin());

        SCOPED_TRACE (testing::Message() << "formant " << b + 1 << " at " << f << " Hz");
        EXPECT_GT (peak, lo + 2);
        EXPECT_LT (peak + 2, hi);
        EXPECT_NEAR ((double) peak * binHz, f, (b == 0 ? 0.01 : 0.05) * f);
    }
}

const VowelCase vowelCases[] = {
    // The parameters' own defaults (0.5 each) pick "e" for "Women"; the panel's pick "A", "Men".
    { "e_Women_parameterDefault", 0.5f, 0.5f, { 500.0, 1640.0, 1960.0 }, { -5.0, -15.0, -20.0 } },
    { "A_Men_panelDefault", 0.0f, 0.0f, { 640.0, 1190.0, 2390.0 }, { -1.0, -10.0, -27.0 } },
    { "E_Children", 0.34f, 0.67f, { 690.0, 2610.0, 3570.0 }, { -2.0, -17.0, -24.0 } },
    { "o_Women", 0.75f, 0.34f, { 590.0, 920.0, 2710.0 }, { 0.0, -7.0, -34.0 } },
    { "u_Children", 1.0f, 1.0f, { 430.0, 1170.0, 3260.0 }, { -3.0, -19.0, -43.0 } },
};

INSTANTIATE_TEST_SUITE_P (Table, FormantResponse,
                          ::testing::Combine (::testing::Values (44100.0, 48000.0, 192000.0), ::testing::ValuesIn (vowelCases)));

TEST (FormantNode, KnobsPickVowelsAndGroups)
{
    const std::pair<float, int> vowels[] = { { 0.0f, 0 }, { 0.1f, 0 }, { 0.1001f, 1 }, { 0.5f, 4 }, { 0.95f, 9 }, { 1.0f, 9 } };

    for (const auto& [knob, index] : vowels)
        EXPECT_EQ (KwFxNode_Formant2::vowelIndex (knob), index) << knob;

    // Exactly 1/3 still picks "Men": the knob is scaled by 2.9999, not 3.
    const std::pair<float, int> groups[] = { { 0.0f, 0 }, { 1.0f / 3.0f, 0 }, { 0.34f, 1 }, { 0.67f, 2 }, { 1.0f, 2 } };

    for (const auto& [knob, index] : groups)
        EXPECT_EQ (KwFxNode_Formant2::groupIndex (knob), index) << knob;

    // Out-of-range and non-finite values stay inside the table.
    for (const auto bad : { -5.0f, 7.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        EXPECT_EQ (KwFxNode_Formant2::vowelIndex (bad), bad > 1.0f ? 9 : 0);
        EXPECT_EQ (KwFxNode_Formant2::groupIndex (bad), bad > 1.0f ? 2 : 0);
    }
}

TEST (FormantNode, GainKnobAddsTwelveDecibels)
{
    const auto sampleRate = 48000.0;
    double gains[2] {};

    for (const auto knob : { 0, 1 })
    {
        NodeTestRig rig (8, sampleRate);
        rig.params[3] = (float) knob;
        rig.settle (1.0);
        gains[knob] = std::abs (responseAt (impulseResponse (rig, 1 << 15).first, 500.0, sampleRate));
    }

    // Knob 4 at 1 reads as 0.9999 when modulated only; unmodulated it is the full +12 dB.
    EXPECT_NEAR (toDb (gains[1] / gains[0]), 12.0, 0.01);
}
} // namespace
