/*
 * Checks the ping-pong delay node (type 2) at three sample rates. It checks the echo time of each
 * side from free and synced knobs, the gain each crossing applies as set by knob 3 and its
 * modulation, and a single-channel run that feeds back on itself. Each test sets knobs and buttons
 * and settles the rig before sending in an impulse or a sine burst. It then measures onsets or RMS
 * windows in the output.
 */
#include "NodeTestRig.h"
#include "SignalTools.h"

#include <gtest/gtest.h>

using namespace signaltools;

namespace
{
constexpr int pingPongDelay = 2;
const double sampleRates[] = { 44100.0, 48000.0, 192000.0 };

// Puts the knob halfway into a step: for j = 9 it is 12.5 / 21.9999 ≈ 0.568, and 0.568 × 22 ≈
// 12.5.
float knobForDivision (int j)
{
    return ((float) (21 - j) + 0.5f) / 21.9999f;
}

std::vector<long> echoOnsets (const std::vector<float>& x, double sampleRate, float threshold)
{
    // The last argument is 20 ms in samples, 882 at 44.1 kHz, so it scales with the rate.
    return onsets (x, threshold, (size_t) (0.02 * sampleRate));
}
} // namespace

TEST (KwFxNode_PingPongDelay, EchoesAlternateBetweenTheSidesWithTheirOwnTimes)
{
    struct Row
    {
        float knob1;
        bool sync1;
        float knob2;
        bool sync2;
        double left, right;
    };

    const Row rows[] = {
        { 0.5f, false, 0.5f, false, 0.1732062, 0.1732062 },
        { knobForDivision (9), true, knobForDivision (6), true, 0.25, 0.5 },       // 1/8 and 1/4
        { knobForDivision (6), true, 0.0f, false, 0.5, 0.0301343 },
        { 1.0f, false, knobForDivision (0), true, 1.0, 1.0 },                      // 1/1 limited to 1 s
    };

    for (const auto fs : sampleRates)
        for (const auto& row : rows)
        {
            // Covers the latest onset checked, two times on each side, with one more left time and
            // 50 ms to spare; for the 1/8 and 1/4 row that is 0.75 + 1.0 + 0.05 = 1.8 s.
            const auto length = (size_t) ((3.0 * row.left + 2.0 * row.right + 0.05) * fs);

            for (const bool startLeft : { true, false })
            {
                const auto in = impulse (length);
                const auto silence = std::vector<float> (length, 0.0f);
                const auto out = runSettled (pingPongDelay, fs, { row.knob1, row.knob2, 0.5f, 1.0f },
                                             { row.sync1 ? 1.0f : 0.0f, row.sync2 ? 1.0f : 0.0f, 0.0f, 0.0f },
                                             { startLeft ? in : silence, startLeft ? silence : in });

                // The struck side's own time first, then the other side's, and so on.
                const auto first = startLeft ? row.left : row.right;
                const auto second = startLeft ? row.right : row.left;
                const auto& struck = startLeft ? out.left : out.right;
                const auto& other = startLeft ? out.right : out.left;
                // 100 dB under the struck side's peak, so faint later echoes still count as
                // onsets.
                const auto threshold = 1.0e-5f * peak (struck);
                const auto struckOnsets = echoOnsets (struck, fs, threshold);
                const auto otherOnsets = echoOnsets (other, fs, threshold);

                ASSERT_GE (struckOnsets.size(), 2u) << fs;
                ASSERT_GE (otherOnsets.size(), 2u) << fs;
                // Tolerances widen from 1.5 to 5 samples echo by echo, as the rounding of each
                // side's time adds up.
                EXPECT_NEAR ((double) struckOnsets[0], first * fs, 1.5) << fs;
                EXPECT_NEAR ((double) otherOnsets[0], (first + second) * fs, 3.0) << fs;
                EXPECT_NEAR ((double) struckOnsets[1], (2.0 * first + second) * fs, 4.0) << fs;
                EXPECT_NEAR ((double) otherOnsets[1], (2.0 * first + 2.0 * second) * fs, 5.0) << fs;
            }
        }
}

TEST (KwFxNode_PingPongDelay, EachCrossingScalesByTheFeedbackGain)
{
    // Feedback limits are 0.0001..0.999999 with or without modulation, so the knob at 0 still
    // leaves a faint second echo.
    struct Row
    {
        float knob3;
        float modulation; // added to knob 3 when not 0
        float gain;
    };

    const Row rows[] = {
        { 0.0f, 0.0f, 0.00068143f },
        { 0.5f, 0.0f, 0.62030f },
        { 0.5f, 0.3f, 0.90343f },
        { 0.5f, -0.6f, 0.00068143f },
    };
    constexpr float saturatorSlope = 2.4555075f / 2.4450665f;

    for (const auto fs : sampleRates)
        for (const auto& row : rows)
        {
            const juce::ScopedNoDenormals noDenormals;
            NodeTestRig rig (pingPongDelay, fs);
            rig.setKnobs ({ knobForDivision (9), knobForDivision (9), row.knob3, 1.0f });
            rig.setButtons ({ 1.0f, 1.0f, 0.0f, 0.0f });

            if (row.modulation != 0.0f)
                rig.setModulation (2, row.modulation);

            rig.settle (1.5);

            const auto length = (size_t) (0.8 * fs);
            // A 0.1 s burst of 1 kHz at 0.05 amplitude, so each arrival fills only the 10 to 90 ms
            // window measured below.
            auto left = sine (length, 1000.0, fs, 0.05f, 0, (size_t) (0.1 * fs));
            std::vector<float> right (length, 0.0f);
            rig.run (left, right);

            // 0.25 s each way: the left line at 0.25 s, the right at 0.5 s, the left at 0.75 s.
            const auto window = [fs] (const std::vector<float>& x, double at) { return rms (x, (size_t) ((at + 0.01) * fs), (size_t) ((at + 0.09) * fs)); };
            const auto firstCrossing = window (right, 0.5) / window (left, 0.25);
            // The 2e-5 floor keeps the check usable for the 0.00068 rows, where 0.4 % alone would
            // be under 3e-6.
            EXPECT_NEAR (firstCrossing, row.gain * saturatorSlope, 0.004 * row.gain + 2.0e-5) << fs << " Hz, knob 3 " << row.knob3;
        }
}

TEST (KwFxNode_PingPongDelay, MonoLineFeedsItself)
{
    for (const auto fs : sampleRates)
    {
        const juce::ScopedNoDenormals noDenormals;
        NodeTestRig rig (pingPongDelay, fs);
        rig.setKnobs ({ knobForDivision (9), knobForDivision (6), 0.5f, 1.0f });
        rig.setButtons ({ 1.0f, 1.0f, 0.0f, 0.0f });
        rig.settle (1.5);

        auto mono = impulse ((size_t) (0.8 * fs));

        // Blocks of 512 samples, the last one shorter, with a null right pointer; the output
        // overwrites mono in place and is searched below.
        for (size_t start = 0; start < mono.size(); start += 512)
            rig.processBlock (mono.data() + start, nullptr, (int) std::min ((size_t) 512, mono.size() - start));

        const auto found = echoOnsets (mono, fs, 1.0e-5f * peak (mono));
        ASSERT_GE (found.size(), 3u) << fs;

        // Echoes at 0.25, 0.5 and 0.75 s follow the 1/8 left time, not the 1/4 set on knob 2.
        for (size_t k = 0; k < 3; ++k)
            EXPECT_NEAR ((double) found[k], 0.25 * (double) (k + 1) * fs, (double) k + 1.5) << fs;
    }
}
