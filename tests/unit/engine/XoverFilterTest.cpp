/*
 * Unit tests for XoverFilter, which splits one input into low and high outputs while gliding its
 * crossover frequency toward a requested value over several blocks. The helpers drive the filter
 * with one-channel AudioBlocks. settle runs silent one-sample blocks until the glide ends, and
 * impulseResponse feeds a unit impulse in chunks so that responseAt can read each output's complex
 * response at one frequency. The tests check coefficients, the crossover point, stability near and
 * above Nyquist, glide timing, DC routing and exact silence.
 */
#include "ResponseHelpers.h"
#include "engine/VuVOZIR2_BandSplitter.h"

#include <gtest/gtest.h>

using orvik_test::responseAt;
using orvik_test::toDb;

namespace
{
// Low and high outputs of one impulse response, each as long as the input.
struct SplitResponse
{
    std::vector<float> low, high;
};

juce::dsp::ProcessSpec makeSpec (double sampleRate, int blockSize = 512, int channels = 2)
{
    return { sampleRate, (juce::uint32) blockSize, (juce::uint32) channels };
}

// Lets the frequency glide finish on silence (the states stay at zero), one step per block.
void settle (XoverFilter<float>& filter, float freq)
{
    // Each block uses only the first sample, and input and both outputs alias it, so it is
    // rezeroed before every call because the outputs overwrite it.
    std::vector<float> zeros (2, 0.0f);
    float* ptrs[] = { zeros.data(), zeros.data() + 1 };
    juce::dsp::AudioBlock<float> in (ptrs, 1, 1), lo (ptrs, 1, 1), hi (ptrs, 1, 1);
    // Stops once the glide has ended and the target equals the limited form of freq; the 400-step
    // cap is well above the 76 blocks the glide tests expect at 96 kHz.
    for (int i = 0; i < 400 && (filter.isGliding() || filter.getTargetFrequency() != filter.limitFrequency (freq)); ++i)
    {
        zeros[0] = zeros[1] = 0.0f;
        filter.processBlock (in, lo, hi, freq, 1);
    }
}

// freq is passed with every chunk, so callers settle the filter at freq first; otherwise the
// response would include the glide.
SplitResponse impulseResponse (XoverFilter<float>& filter, float freq, int length, int blockSize = 512)
{
    SplitResponse r;
    r.low.assign ((size_t) length, 0.0f);
    r.high.assign ((size_t) length, 0.0f);
    std::vector<float> input ((size_t) length, 0.0f);
    input[0] = 1.0f;
    for (int start = 0; start < length; start += blockSize)
    {
        // The last chunk is shorter when length is not a multiple of blockSize; for example, 17640
        // gives 34 chunks of 512 and one of 232.
        const int n = std::min (blockSize, length - start);
        float* inPtr[] = { input.data() + start };
        float* loPtr[] = { r.low.data() + start };
        float* hiPtr[] = { r.high.data() + start };
        juce::dsp::AudioBlock<float> in (inPtr, 1, (size_t) n), lo (loPtr, 1, (size_t) n), hi (hiPtr, 1, (size_t) n);
        filter.processBlock (in, lo, hi, freq, n);
    }
    return r;
}

// For example, 1000 Hz at 44100 gives 17640 samples, 50 Hz would give 352800 and is clamped to
// 262144, and 14000 Hz gives 1260 and is raised to 8192.
int irLengthFor (double freq, double sampleRate)
{
    // Long enough for the slowest pole (lowest frequency) to have died away.
    return juce::jlimit (8192, 1 << 18, (int) (400.0 * sampleRate / freq));
}
} // namespace

// A filter that has not been prepared already holds the coefficients for 1000 Hz at 44100 Hz.
TEST (XoverFilter, ConstructionHoldsTheCoefficientsOf1000HzAt44100)
{
    XoverFilter<float> filter;
    EXPECT_FLOAT_EQ (filter.getCurrentFrequency(), 1000.0f);
    // Omega is 2 pi 1000 / 44100. The allpass value equals (t - 1) / (t + 1) with t = tan(omega /
    // 2), and the lowpass value equals (1 + a) / 2 for that allpass coefficient a.
    EXPECT_NEAR (filter.getOmega(), 0.1424759f, 1e-6f);
    EXPECT_NEAR (filter.getAllpassCoefficient(), -0.8667885f, 2e-6f);
    EXPECT_NEAR (filter.getLowpassCoefficient(), 0.0666057f, 1e-6f);
}

struct CrossPointCase
{
    double sampleRate;
    float freq;
};

class XoverFilterCrossPoint : public ::testing::TestWithParam<CrossPointCase>
{
};

// At the crossover each output must have magnitude 0.5, which is -6.0206 dB; the two outputs must
// share phase, and their complex sum must have magnitude one.
TEST_P (XoverFilterCrossPoint, BothOutputsAreMinus6dBAndInPhaseAndSumToUnity)
{
    const auto [sampleRate, freq] = GetParam();
    XoverFilter<float> filter;
    filter.prepare (makeSpec (sampleRate));
    settle (filter, freq);

    const auto r = impulseResponse (filter, freq, irLengthFor (freq, sampleRate));
    const auto lo = responseAt (r.low, freq, sampleRate);
    const auto hi = responseAt (r.high, freq, sampleRate);

    EXPECT_NEAR (toDb (std::abs (lo)), -6.0206, 0.01);
    EXPECT_NEAR (toDb (std::abs (hi)), -6.0206, 0.01);
    // The phase of lo / hi is the phase difference between the bands; zero means they add rather
    // than partly cancel.
    EXPECT_NEAR (std::arg (lo / hi), 0.0, 1e-3);
    EXPECT_NEAR (std::abs (lo + hi), 1.0, 1e-3);
}

// The cases run from 50 Hz to 14000 Hz and include a quarter of the rate: 11025 at 44100, 12000 at
// 48000 and 8000 at 32000.
INSTANTIATE_TEST_SUITE_P (Table, XoverFilterCrossPoint,
                          ::testing::Values (CrossPointCase { 44100.0, 50.0f }, CrossPointCase { 44100.0, 254.95f },
                                             CrossPointCase { 44100.0, 1300.0f }, CrossPointCase { 44100.0, 1400.0f },
                                             CrossPointCase { 44100.0, 4427.19f }, CrossPointCase { 44100.0, 11025.0f },
                                             CrossPointCase { 44100.0, 14000.0f }, CrossPointCase { 48000.0, 12000.0f },
                                             CrossPointCase { 48000.0, 14000.0f }, CrossPointCase { 96000.0, 50.0f },
                                             CrossPointCase { 96000.0, 14000.0f }, CrossPointCase { 32000.0, 8000.0f }));

TEST (XoverFilter, AllpassCoefficientStaysInsideTheUnitCircleForEveryFrequency)
{
    // Sweeps densely across a quarter of the rate, where (sin w - 1) / cos w is 0/0, and
    // past Nyquist, where an unlimited frequency would make the recursions blow up.
    for (double sampleRate : { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0 })
    {
        XoverFilter<float> filter;
        filter.prepare (makeSpec (sampleRate, 1));
        // Multiplying by 1.0007 from 1 Hz to 30 kHz takes about fourteen thousand steps per rate.
        for (float f = 1.0f; f < 30000.0f; f *= 1.0007f)
        {
            filter.prepare (makeSpec (sampleRate, 1));
            settle (filter, f);
            const float a = filter.getAllpassCoefficient();
            ASSERT_LT (std::abs (a), 1.0f) << "f " << f << " at " << sampleRate;
            // Besides keeping the coefficient inside the unit circle, the settled frequency must
            // be limited to at most 0.45 times the rate.
            ASSERT_LE (filter.getCurrentFrequency(), 0.45f * (float) sampleRate);
        }
    }
}

TEST (XoverFilter, AllpassCoefficientFollowsTheTangentFormAroundAQuarterOfTheRate)
{
    // At w = pi/2 the textbook (sin w - 1) / cos w is 0/0 and the rational sine and cosine
    // errors would decide the result; step the frequency ulp by ulp across that point.
    for (double sampleRate : { 44100.0, 48000.0 })
    {
        XoverFilter<float> filter;
        filter.prepare (makeSpec (sampleRate, 1));
        // Starting 64 representable floats below fs / 4 means the 128 upward steps end 64 above
        // it.
        float f = (float) sampleRate * 0.25f;
        for (int i = 0; i < 64; ++i)
            f = std::nextafter (f, 0.0f);
        for (int i = 0; i < 128; ++i, f = std::nextafter (f, 1.0e6f))
        {
            settle (filter, f);
            const double t = std::tan (0.5 * (double) filter.getOmega());
            ASSERT_NEAR (filter.getAllpassCoefficient(), (t - 1.0) / (t + 1.0), 1e-4) << f << " Hz";
        }
    }
}

TEST (XoverFilter, FrequencyAboveNyquistStaysStableAtLowSampleRates)
{
    // 14000 Hz is at or above Nyquist for every rate here, from 4000 Hz at 8000 up to exactly
    // 14000 Hz at 28000.
    for (double sampleRate : { 8000.0, 16000.0, 22050.0, 28000.0 })
    {
        XoverFilter<float> filter;
        filter.prepare (makeSpec (sampleRate));
        juce::Random random (7);
        std::vector<float> input (512), low (512), high (512);
        float* i[] = { input.data() };
        float* l[] = { low.data() };
        float* h[] = { high.data() };
        juce::dsp::AudioBlock<float> in (i, 1, 512), lo (l, 1, 512), hi (h, 1, 512);
        for (int block = 0; block < 400; ++block)
        {
            for (auto& x : input)
                x = random.nextFloat() * 2.0f - 1.0f;
            filter.processBlock (in, lo, hi, 14000.0f, 512);
            for (int k = 0; k < 512; ++k)
            {
                ASSERT_TRUE (std::isfinite (low[(size_t) k]) && std::isfinite (high[(size_t) k]));
                // Inputs lie in [-1, 1), so a combined output magnitude of 10 or more means the
                // recursion is growing.
                ASSERT_LT (std::abs (low[(size_t) k]) + std::abs (high[(size_t) k]), 10.0f);
            }
        }
        // After 400 blocks the glide has ended, and the frequency actually used must sit below
        // Nyquist.
        EXPECT_LT (filter.getCurrentFrequency(), 0.5f * (float) sampleRate);
    }
}

struct GlideCase
{
    double sampleRate;
    int expectedBlocks;
};

class XoverFilterGlide : public ::testing::TestWithParam<GlideCase>
{
};

// Glide length is counted in calls, so going from 254.95 Hz to 1300 Hz must take the same number
// of blocks for sizes from 1 to 2048.
TEST_P (XoverFilterGlide, TakesTheSameNumberOfBlocksWhateverTheBlockSize)
{
    const auto [sampleRate, expectedBlocks] = GetParam();
    for (int blockSize : { 1, 16, 512, 2048 })
    {
        XoverFilter<float> filter;
        filter.prepare (makeSpec (sampleRate, blockSize));
        settle (filter, 254.95f);

        std::vector<float> buf ((size_t) blockSize, 0.0f);
        float* p[] = { buf.data() };
        juce::dsp::AudioBlock<float> in (p, 1, (size_t) blockSize), lo (p, 1, (size_t) blockSize),
            hi (p, 1, (size_t) blockSize);
        int blocks = 0;
        // The do-while counts the block that ends the glide, and the 1000-block cap stops a glide
        // that never ends from hanging the test.
        do
        {
            filter.processBlock (in, lo, hi, 1300.0f, blockSize);
            ++blocks;
        } while (filter.isGliding() && blocks < 1000);

        EXPECT_EQ (blocks, expectedBlocks) << "block size " << blockSize;
        EXPECT_FLOAT_EQ (filter.getCurrentFrequency(), 1300.0f);
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, XoverFilterGlide,
                          ::testing::Values (GlideCase { 44100.0, 35 }, GlideCase { 48000.0, 38 },
                                             GlideCase { 96000.0, 76 }));

// Without settle, the first 64-sample block after prepare moves one thirty-fifth of the way from
// 1000 Hz toward 4427.19 Hz, which is about 1097.92 Hz.
TEST (XoverFilter, FirstBlocksGlideFromTheConstructionFrequency)
{
    XoverFilter<float> filter;
    filter.prepare (makeSpec (44100.0, 64));
    std::vector<float> buf (64, 0.0f);
    float* p[] = { buf.data() };
    juce::dsp::AudioBlock<float> b (p, 1, 64);
    filter.processBlock (b, b, b, 4427.19f, 64);
    EXPECT_NEAR (filter.getCurrentFrequency(), 1000.0f + (4427.19f - 1000.0f) / 35.0f, 0.01f);
}

TEST (XoverFilter, DcLeavesThroughTheLowOutput)
{
    XoverFilter<float> filter;
    filter.prepare (makeSpec (48000.0));
    settle (filter, 200.0f);
    // Ten blocks of 4096 samples of constant 0.5 at a 200 Hz split give 40960 samples, so the low
    // output should have reached the DC value and the high output decayed to within 1e-5 of zero.
    std::vector<float> input (4096, 0.5f), low (4096), high (4096);
    float* i[] = { input.data() };
    float* l[] = { low.data() };
    float* h[] = { high.data() };
    juce::dsp::AudioBlock<float> in (i, 1, 4096), lo (l, 1, 4096), hi (h, 1, 4096);
    for (int k = 0; k < 10; ++k)
        filter.processBlock (in, lo, hi, 200.0f, 4096);
    EXPECT_NEAR (low.back(), 0.5f, 1e-5f);
    EXPECT_NEAR (high.back(), 0.0f, 1e-5f);
}

// One impulse at 100 Hz is followed by 2000 silent blocks of 256 samples, 512000 samples in all.
// Exact zeros in the final block require the decaying states to be set to zero rather than left
// tiny.
TEST (XoverFilter, TinyStatesAreSnappedToZeroSoSilenceBecomesExact)
{
    XoverFilter<float> filter;
    filter.prepare (makeSpec (44100.0, 256));
    settle (filter, 100.0f);
    std::vector<float> input (256, 0.0f), low (256), high (256);
    input[0] = 1.0f;
    float* i[] = { input.data() };
    float* l[] = { low.data() };
    float* h[] = { high.data() };
    juce::dsp::AudioBlock<float> in (i, 1, 256), lo (l, 1, 256), hi (h, 1, 256);
    filter.processBlock (in, lo, hi, 100.0f, 256);
    input[0] = 0.0f;
    for (int k = 0; k < 2000; ++k)
        filter.processBlock (in, lo, hi, 100.0f, 256);
    for (int k = 0; k < 256; ++k)
    {
        EXPECT_EQ (low[(size_t) k], 0.0f);
        EXPECT_EQ (high[(size_t) k], 0.0f);
    }
}
