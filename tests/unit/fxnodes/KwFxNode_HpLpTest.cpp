#include "NodeMeasure.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace nodemeasure;

constexpr double pi = juce::MathConstants<double>::pi;

struct HpLpCase
{
    float hpKnob, lpKnob, gainKnob;
    double hpCorner, lpCorner; // Hz, for sample rates whose range top is 18 kHz
    double gain;
};

void PrintTo (const HpLpCase& c, std::ostream* os)
{
    *os << "HP " << c.hpKnob << ", LP " << c.lpKnob << ", gain " << c.gainKnob;
}

// Bilinear images of the analogue one-pole low-pass and high-pass.
std::complex<double> onePole (double f, double corner, double sampleRate, bool highPass)
{
    const auto w = std::tan (pi * f / sampleRate) / std::tan (pi * corner / sampleRate);
    const std::complex<double> s (0.0, w);
    return highPass ? s / (1.0 + s) : 1.0 / (1.0 + s);
}

class HpLpResponse : public ::testing::TestWithParam<std::tuple<double, HpLpCase>>
{
};

TEST_P (HpLpResponse, CornersAndGainMatchTheKnobs)
{
    const auto [sampleRate, c] = GetParam();
    NodeTestRig rig (7, sampleRate);
    rig.params[0] = c.hpKnob;
    rig.params[1] = c.lpKnob;
    rig.params[2] = c.gainKnob;

    // The position ramps move one step per block for floor (0.0005 fs) blocks.
    rig.settle (512.0 * (std::floor (0.0005 * sampleRate) + 2.0) / sampleRate);
    const auto ir = impulseResponse (rig, (int) sampleRate);

    for (const auto f : { c.hpCorner, c.lpCorner, std::sqrt (c.hpCorner * c.lpCorner), 0.5 * c.hpCorner, 2.0 * c.lpCorner })
    {
        if (f < 5.0 || f > 0.45 * sampleRate)
            continue;

        const auto expected = c.gain * std::abs (onePole (f, c.hpCorner, sampleRate, true))
                              * std::abs (onePole (f, c.lpCorner, sampleRate, false));

        SCOPED_TRACE (testing::Message() << "f = " << f << " Hz");
        EXPECT_NEAR (toDb (std::abs (responseAt (ir.first, f, sampleRate))), toDb (expected), 0.05);
        EXPECT_NEAR (toDb (std::abs (responseAt (ir.second, f, sampleRate))), toDb (expected), 0.05);
    }
}

// High-pass 20 Hz to 18 kHz and low-pass 60 Hz to 18 kHz, exponential in the knob (limited
// to 0.00001 ... 0.999999); gain 0 to +12 dB.
const HpLpCase hpLpCases[] = {
    { 0.0f, 1.0f, 0.0f, 20.0014, 17999.9, 1.0 },
    { 0.5f, 0.5f, 0.0f, 600.0, 1039.23, 1.0 },
    { 0.25f, 0.75f, 0.5f, 109.545, 4325.06, 1.99526 },
    { 0.1f, 0.9f, 1.0f, 39.487, 10175.6, 3.98107 },
    { 0.8f, 0.2f, 0.25f, 4617.68, 187.748, 1.41254 },
};

INSTANTIATE_TEST_SUITE_P (Table, HpLpResponse,
                          ::testing::Combine (::testing::Values (44100.0, 48000.0, 192000.0), ::testing::ValuesIn (hpLpCases)));

TEST (HpLpNode, GainChangeArrivesAfterOneMillisecondOfSamples)
{
    // Two nodes on the same tone, one already at +12 dB; the other's knob 3 jumps from 0 to 1.
    // Its gain then ramps per sample over floor (0.001 x 48000) = 48 samples.
    const auto sampleRate = 48000.0;
    NodeTestRig moving (7, sampleRate, 1024), settled (7, sampleRate, 1024);

    for (auto* rig : { &moving, &settled })
    {
        rig->params[0] = 0.0f;
        rig->params[1] = 1.0f;
    }

    moving.params[2] = 0.0f;
    settled.params[2] = 1.0f;

    auto tone = sine (1000.0, sampleRate, 48000 + 1024, 0.1f);
    std::vector<float> lead (tone.begin(), tone.begin() + 48000), leadRight = lead;
    auto leadCopy = lead, leadCopyRight = lead;
    moving.run (lead, leadRight);
    settled.run (leadCopy, leadCopyRight);

    moving.params[2] = 1.0f;
    std::vector<float> a (tone.begin() + 48000, tone.end()), aRight = a, b = a, bRight = a;
    moving.run (a, aRight);
    settled.run (b, bRight);

    const auto ratioAt = [&] (int n) { return a[(size_t) n] / b[(size_t) n]; };
    // Sample n carries the gain after n + 1 steps of (3.98107 - 1) / 48.
    EXPECT_NEAR (ratioAt (11), (1.0f + 2.98107f * 12.0f / 48.0f) / 3.98107f, 0.002f);
    EXPECT_NEAR (ratioAt (47), 1.0f, 1.0e-5f);
    EXPECT_NEAR (ratioAt (500), 1.0f, 1.0e-5f);
}
} // namespace
