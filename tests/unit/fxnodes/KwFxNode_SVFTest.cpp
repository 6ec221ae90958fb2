/*
 * Checks the state-variable filter node (type 6) against the bilinear images of the analogue
 * low-pass, band-pass and high-pass. It measures each channel's magnitude at five ratios of the
 * cutoff and compares them with `expectedResponse` for 81 combinations of rate, type, cutoff and
 * resonance. Two single tests cover the band-pass peak set by resonance and the ends of the cutoff
 * range. Every test sets the knobs, lets the glides settle, and only then records an impulse
 * response.
 */
#include "NodeMeasure.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace nodemeasure;

constexpr double pi = juce::MathConstants<double>::pi;

// One parameter row; `damping` is the R the node is expected to derive from `reso`, given here
// rather than computed.
struct SvfCase
{
    double sampleRate;
    float type;      // knob 1
    float cutoff;    // knob 2
    float reso;      // knob 3
    double damping;  // R that knob 3 gives
};

// Cutoff law: 35 Hz at knob 2 = 0, min (20 kHz, fs / 2) at 1, exponential between.
double cutoffFor (float knob, double sampleRate)
{
    // The top frequency is held to half the rate, so at 44.1 kHz it is 20 kHz, while at 30 kHz it
    // would be 15 kHz; the law is a geometric blend, so knob 0.5 at 48 kHz gives sqrt (35 × 20000)
    // ≈ 836.7 Hz.
    const auto top = std::min (20000.0, 0.5 * sampleRate);
    return std::exp (std::log (35.0) + knob * (std::log (top) - std::log (35.0)));
}

// The bilinear images of the analogue low-pass, band-pass and high-pass with damping R,
// mixed by the pure weights at type 0, 0.5 and 1.
std::complex<double> expectedResponse (const SvfCase& c, double f)
{
    // With prewarped g, w is 1 at the cutoff, so the denominator becomes 2Rj and the band-pass
    // gain is 1 / (2R): 8 for R = 0.0625.
    const auto g = std::tan (pi * cutoffFor (c.cutoff, c.sampleRate) / c.sampleRate);
    const auto w = std::tan (pi * f / c.sampleRate) / g;
    const std::complex<double> s (0.0, w);
    const auto denominator = s * s + 2.0 * c.damping * s + 1.0;

    // Exact float compares: any type other than 0 and 0.5 is taken as high-pass, so the table only
    // uses 0, 0.5 and 1.
    if (c.type == 0.0f)
        return 1.0 / denominator;

    if (c.type == 0.5f)
        return s / denominator;

    return s * s / denominator;
}

void PrintTo (const SvfCase& c, std::ostream* os)
{
    *os << c.sampleRate << " Hz, type " << c.type << ", cutoff " << c.cutoff << ", reso " << c.reso;
}

class SvfResponse : public ::testing::TestWithParam<SvfCase>
{
};

TEST_P (SvfResponse, MeasuredMagnitudeFollowsTheFilterLaw)
{
    const auto c = GetParam();
    NodeTestRig rig (6, c.sampleRate);
    rig.params[0] = c.type;
    rig.params[1] = c.cutoff;
    rig.params[2] = c.reso;

    // Lets the per-sample cutoff glide (18 ms half-life) and the block ramps arrive.
    rig.settle (0.6);

    const auto fc = cutoffFor (c.cutoff, c.sampleRate);
    // The ringing decays with time constant 1 / (R·2π·fc), and the response is recorded for 25 of
    // these, clamped to 0.05–2 s; for example, R = 0.0625 at 35 Hz gives 0.073 s, so 1.82 s.
    const auto decaySeconds = 1.0 / (c.damping * 2.0 * pi * fc);
    const auto length = (int) (std::clamp (25.0 * decaySeconds, 0.05, 2.0) * c.sampleRate);
    const auto ir = impulseResponse (rig, length);

    for (const auto ratio : { 0.25, 0.5, 1.0, 2.0, 4.0 })
    {
        const auto f = fc * ratio;

        // At knob 0 the cutoff is 35 Hz, so ratio 0.25 (8.75 Hz) is skipped.
        if (f < 10.0 || f > 0.45 * c.sampleRate)
            continue;

        const auto expected = toDb (std::abs (expectedResponse (c, f)));
        const auto measuredLeft = toDb (std::abs (responseAt (ir.first, f, c.sampleRate)));
        const auto measuredRight = toDb (std::abs (responseAt (ir.second, f, c.sampleRate)));

        SCOPED_TRACE (testing::Message() << "f = " << f << " Hz, cutoff " << fc << " Hz");

        // In the deep stop band only the left channel is checked, and only against a ceiling.
        if (expected > -60.0)
        {
            EXPECT_NEAR (measuredLeft, expected, 0.1);
            EXPECT_NEAR (measuredRight, expected, 0.1);
        }
        else
        {
            EXPECT_LT (measuredLeft, -55.0);
        }
    }
}

std::vector<SvfCase> svfCases()
{
    // R = max (1 - (0.03 + 0.9075 x^0.43), 0.005): knob 3 at 0, 0.5 and 1.
    const std::pair<float, double> resonances[] = { { 0.0f, 0.97 }, { 0.5f, 0.296396 }, { 1.0f, 0.0625 } };
    std::vector<SvfCase> cases;

    for (const auto rate : { 44100.0, 48000.0, 192000.0 })
        for (const auto type : { 0.0f, 0.5f, 1.0f })
            for (const auto cutoff : { 0.0f, 0.5f, 1.0f })
                for (const auto& [reso, damping] : resonances)
                    cases.push_back ({ rate, type, cutoff, reso, damping });

    return cases;
}

INSTANTIATE_TEST_SUITE_P (Table, SvfResponse, ::testing::ValuesIn (svfCases()));

TEST (SvfNode, BandPassPeakIsSetByResonance)
{
    // At the cutoff the band-pass gain is 1 / (2R): 0.5155 at knob 3 = 0, 8 at knob 3 = 1.
    for (const auto& [reso, peak] : { std::pair { 0.0f, 0.51546 }, std::pair { 1.0f, 8.0 } })
    {
        NodeTestRig rig (6, 48000.0);
        rig.params[0] = 0.5f;
        rig.params[1] = 0.5f;
        rig.params[2] = reso;
        rig.settle (1.0);
        const auto ir = impulseResponse (rig, 48000);
        EXPECT_NEAR (std::abs (responseAt (ir.first, cutoffFor (0.5f, 48000.0), 48000.0)), peak, 0.002 * peak);
    }
}

TEST (SvfNode, CutoffSpansThirtyFiveHertzToTwentyKilohertz)
{
    // The band-pass output peaks at the cutoff itself, found here as the largest bin.
    for (const auto& [knob, hertz] : { std::pair { 0.0f, 35.0 }, std::pair { 1.0f, 20000.0 } })
    {
        NodeTestRig rig (6, 44100.0);
        rig.params[0] = 0.5f;
        rig.params[1] = knob;
        rig.params[2] = 1.0f;
        rig.settle (1.0);
        // With 2^17 points the bins are 44100 / 131072 ≈ 0.34 Hz apart, so the 1 % tolerance at 35
        // Hz is about one bin.
        const auto spectrum = magnitudeSpectrum (impulseResponse (rig, 1 << 17).first, 17);
        const auto peakBin = std::max_element (spectrum.begin(), spectrum.end()) - spectrum.begin();
        const auto peakHz = (double) peakBin * 44100.0 / (double) (1 << 17);
        EXPECT_NEAR (peakHz, hertz, 0.01 * hertz);
    }
}
} // namespace
