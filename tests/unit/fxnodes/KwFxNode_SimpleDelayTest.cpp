/*
 * Drives the simple delay node (type 1) through `runSettled` and `NodeTestRig` and reads echo
 * times and levels off its outputs. The knobs set the time, the right channel's offset ratio, the
 * feedback and the loop-filter position. The buttons used here are sync, cross-feedback and
 * high-pass mode. Separate tests cover the free and synced time laws, the offset ratio and line
 * length, cross-feedback, the per-echo gain law, the loop filters, and what happens after the time
 * knob moves: a dip in write gain, and the read position gliding to the new time.
 */
#include "NodeTestRig.h"
#include "SignalTools.h"
#include "fxnodes/KwFxNode_SimpleDelay.h"

#include <gtest/gtest.h>

using namespace signaltools;

namespace
{
constexpr int simpleDelay = 1;
const double sampleRates[] = { 44100.0, 48000.0, 192000.0 };
// Time 0.5 (0.1732 s), no offset, feedback 0.5 and the low-pass open at 17 kHz.
const std::array<float, 4> defaults { 0.5f, 0.5f, 0.5f, 1.0f };
const std::array<float, 4> noButtons { 0.0f, 0.0f, 0.0f, 0.0f };

// Centre of the knob span that selects delay division j (0 = 1/1 ... 21 = 1/128).
float knobForDivision (int j)
{
    // The division index falls as the knob rises: j = 6 gives 15.5 / 21.9999 ≈ 0.7045, and j = 21
    // gives ≈ 0.0227, near knob 0, which selects 1/128.
    return ((float) (21 - j) + 0.5f) / 21.9999f;
}

StereoSignal impulses (double sampleRate, double seconds, float left = 1.0f, float right = 1.0f)
{
    const auto length = (size_t) (seconds * sampleRate);
    return { impulse (length, 0, left), impulse (length, 0, right) };
}

std::vector<long> echoOnsets (const std::vector<float>& x, double sampleRate)
{
    // The threshold is relative to the signal's own peak, so weak later echoes still register.
    return onsets (x, 1.0e-4f * peak (x), (size_t) (0.02 * sampleRate));
}
} // namespace

TEST (KwFxNode_SimpleDelay, DefaultsGiveIdenticalEchoesOnBothChannelsEvery0_1732Seconds)
{
    for (const auto fs : sampleRates)
    {
        // Knob 1 at 0.5 gives 0.1732062 s, so the first echo lands at 8313.9 samples at 48 kHz.
        const auto out = runSettled (simpleDelay, fs, defaults, noButtons, impulses (fs, 1.0));
        EXPECT_EQ (out.left, out.right) << fs;

        const auto found = echoOnsets (out.left, fs);
        ASSERT_GE (found.size(), 5u) << fs;

        for (size_t k = 0; k < 5; ++k)
            EXPECT_NEAR ((double) found[k], (double) (k + 1) * 0.1732062 * fs, (double) k + 2.0) << fs << " Hz, echo " << k + 1;
    }
}

TEST (KwFxNode_SimpleDelay, EchoTimeFollowsTheFreeAndSyncedLaws)
{
    struct Row
    {
        float knob;
        bool sync;
        float tempo;
        double seconds;
    };

    // Free: knob 0, 0.5 and 1 give 0.0301, 0.1732 and 1 s. Synced at 120 bpm a bar is 2 s, so 1/4
    // is 0.5 s, and at 100 bpm 1/8 is 2.4 / 8 = 0.3 s. The 1/1 and 1/128 rows show the synced time
    // held between 0.03 and 1 s.
    const Row rows[] = {
        { 0.0f, false, 120.0f, 0.0301343 },
        { 0.5f, false, 120.0f, 0.1732062 },
        { 1.0f, false, 120.0f, 1.0 },
        { 1.0f, true, 120.0f, 1.0 },                // 1/1 = 2 s, limited
        { knobForDivision (6), true, 120.0f, 0.5 }, // 1/4
        { knobForDivision (9), true, 100.0f, 0.3 }, // 1/8
        { knobForDivision (11), true, 90.0f, 19.98 / 90.0 },
        { 0.0f, true, 120.0f, 0.03 },               // 1/128 = 0.0156 s, limited
    };

    for (const auto fs : sampleRates)
        for (const auto& row : rows)
        {
            // The input lasts only 50 ms past the expected time, so the first onset is the one
            // measured.
            const auto out = runSettled (simpleDelay, fs, { row.knob, 0.5f, 0.0f, 1.0f }, { row.sync ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f },
                                         impulses (fs, row.seconds + 0.05), row.tempo);
            const auto found = echoOnsets (out.left, fs);
            ASSERT_FALSE (found.empty());
            EXPECT_NEAR ((double) found[0], row.seconds * fs, 1.5) << fs << " Hz, knob " << row.knob << (row.sync ? " synced" : " free");
        }
}

TEST (KwFxNode_SimpleDelay, RightTimeFollowsTheOffsetRatio)
{
    struct Row
    {
        float knob2, ratio;
    };

    // The law is not linear: 0 → 0.7, 0.5 → 1 and 1 → 1.3, with 0.938 and 1.0375 at the quarters.
    const Row rows[] = { { 0.0f, 0.7f }, { 0.25f, 0.938114f }, { 0.5f, 1.0f }, { 0.75f, 1.0375f }, { 1.0f, 1.3f } };

    for (const auto& row : rows)
    {
        EXPECT_NEAR (KwFxNode_SimpleDelay::offsetRatio (row.knob2), row.ratio, 1.0e-5f) << row.knob2;

        for (const auto fs : sampleRates)
        {
            // A 1/4 note at 120 bpm: 0.5 s on the left.
            const auto out = runSettled (simpleDelay, fs, { knobForDivision (6), row.knob2, 0.0f, 1.0f }, { 1.0f, 0.0f, 0.0f, 0.0f },
                                         impulses (fs, 0.7));
            const auto left = echoOnsets (out.left, fs);
            const auto right = echoOnsets (out.right, fs);
            ASSERT_FALSE (left.empty());
            ASSERT_FALSE (right.empty());
            EXPECT_NEAR ((double) left[0], 0.5 * fs, 1.5) << fs;
            EXPECT_NEAR ((double) right[0], 0.5 * row.ratio * fs, 2.0) << fs << " Hz, offset knob " << row.knob2;
        }
    }
}

TEST (KwFxNode_SimpleDelay, LongestRightTimeFitsTheLineAtEveryRate)
{
    // A 1 s left time with the offset at 1.3 asks for 1.3 s on the right: the echo must arrive
    // then, whole, and as strong as the left one.
    for (const auto fs : { 44100.0, 48000.0, 96000.0, 192000.0, 22050.0 })
    {
        // The left time is 1 s and the right is 1.3 s, and the input is 1.4 s long, so each side
        // holds exactly one echo. At 22.05 kHz the right one lands at 28665 samples.
        const auto out = runSettled (simpleDelay, fs, { 1.0f, 1.0f, 0.0f, 1.0f }, noButtons, impulses (fs, 1.4));
        const auto left = echoOnsets (out.left, fs);
        const auto right = echoOnsets (out.right, fs);
        ASSERT_EQ (left.size(), 1u) << fs;
        ASSERT_EQ (right.size(), 1u) << fs;
        EXPECT_NEAR ((double) left[0], fs, 1.5) << fs;
        EXPECT_NEAR ((double) right[0], 1.3 * fs, 2.0) << fs;
        const auto window = (size_t) (0.05 * fs);
        // Summed magnitude over 50 ms after each onset must agree within 5 %.
        EXPECT_NEAR (absSum (out.right, (size_t) right[0], (size_t) right[0] + window),
                     absSum (out.left, (size_t) left[0], (size_t) left[0] + window),
                     0.05 * absSum (out.left, (size_t) left[0], (size_t) left[0] + window))
            << fs;
    }
}

TEST (KwFxNode_SimpleDelay, CrossFeedbackAlternatesTheEchoesBetweenTheSides)
{
    for (const auto fs : sampleRates)
    {
        // The impulse is on the left only; without cross-feedback the right must stay exactly
        // zero.
        const auto straight = runSettled (simpleDelay, fs, defaults, noButtons, impulses (fs, 0.8, 1.0f, 0.0f));
        EXPECT_EQ (peak (straight.right), 0.0f) << fs;
        EXPECT_GE (echoOnsets (straight.left, fs).size(), 4u) << fs;

        const auto crossed = runSettled (simpleDelay, fs, defaults, { 0.0f, 0.0f, 1.0f, 0.0f }, impulses (fs, 0.8, 1.0f, 0.0f));
        const auto echo = (size_t) (0.1732062 * fs);
        const auto window = (size_t) (0.05 * fs);

        // With crossing, odd echoes are on the left and even echoes on the right. Each window
        // starts two samples early; at 48 kHz echo k begins near k × 8313.
        for (size_t k = 1; k <= 4; ++k)
        {
            const auto& lit = k % 2 == 1 ? crossed.left : crossed.right;
            const auto& dark = k % 2 == 1 ? crossed.right : crossed.left;
            EXPECT_GT (peak (lit, k * echo - 2, k * echo + window), 0.0f) << fs << " Hz, echo " << k;
            EXPECT_EQ (peak (dark, k * echo - 2, k * echo + window), 0.0f) << fs << " Hz, echo " << k;
        }
    }
}

TEST (KwFxNode_SimpleDelay, EchoesDecayByTheFeedbackGain)
{
    // A 1 kHz burst far inside the open loop filters and small enough for the saturator to be
    // linear (slope A/D): each echo is G = 1.08 v^0.8 of the one before.
    struct Row
    {
        float knob3, gain;
    };

    // G = 1.08 v^0.8: for v = 0.5, 1.08 × 0.5743 = 0.6203, and for v = 0.3, 1.08 × 0.3817 =
    // 0.4122. Knob 0 still leaves 0.027.
    const Row rows[] = { { 0.0f, 0.027128f }, { 0.3f, 0.41221f }, { 0.5f, 0.62030f }, { 0.8f, 0.90343f } };
    constexpr float saturatorSlope = 2.4555075f / 2.4450665f;

    for (const auto fs : sampleRates)
        for (const auto& row : rows)
        {
            // 1/8 note at 120 bpm: 0.25 s between echoes.
            const auto length = (size_t) (1.2 * fs);
            const auto burst = sine (length, 1000.0, fs, 0.05f, 0, (size_t) (0.1 * fs));
            const auto out = runSettled (simpleDelay, fs, { knobForDivision (9), 0.5f, row.knob3, 1.0f }, { 1.0f, 0.0f, 0.0f, 0.0f },
                                         { burst, burst });

            for (size_t k = 1; k <= 3; ++k)
            {
                // Each window covers 10–90 ms into an echo: for k = 1, 0.26–0.34 s is compared
                // with 0.51–0.59 s.
                const auto from = [fs] (size_t echo) { return (size_t) (((double) echo * 0.25 + 0.01) * fs); };
                const auto to = [fs] (size_t echo) { return (size_t) (((double) echo * 0.25 + 0.09) * fs); };
                const auto ratio = rms (out.left, from (k + 1), to (k + 1)) / rms (out.left, from (k), to (k));
                EXPECT_NEAR (ratio, row.gain * saturatorSlope, 0.004 * row.gain + 1.0e-4) << fs << " Hz, feedback " << row.knob3 << ", echo " << k;
            }
        }
}

TEST (KwFxNode_SimpleDelay, FullFeedbackStaysBounded)
{
    for (const auto fs : sampleRates)
    {
        const auto length = (size_t) (4.0 * fs);
        // A full-scale 300 Hz tone fills the first quarter, with feedback at 1 and cross-feedback
        // on. The output must peak under 8 and still ring in the last quarter.
        const auto loud = sine (length, 300.0, fs, 1.0f, 0, length / 4);
        const auto out = runSettled (simpleDelay, fs, { 0.3f, 0.5f, 1.0f, 1.0f }, { 0.0f, 0.0f, 1.0f, 0.0f }, { loud, loud });
        EXPECT_LT (peak (out.left), 8.0f) << fs;
        EXPECT_GT (rms (out.left, length - length / 4, length), 0.1) << "the loop keeps ringing at " << fs;
    }
}

TEST (KwFxNode_SimpleDelay, LoopFilterModeAndPosition)
{
    // The first echo of a steady tone carries the loop filters' gain once; the others sit at
    // their open ends (low-pass at 17 kHz, high-pass at 25 Hz).
    struct Row
    {
        float knob4;
        bool highPass;
        double toneHz;
        double lpHz, hpHz;
    };

    // Low-pass mode: knob 4 runs the low-pass from 250 Hz at 0 to 17 kHz at 1, and 0.5 gives the
    // geometric mean ≈ 2062 Hz. High-pass mode: knob 4 runs the high-pass from 25 Hz to 1500 Hz,
    // and the low-pass stays at 17 kHz.
    const Row rows[] = {
        { 1.0f, false, 1000.0, 17000.0, 25.0 },
        { 0.0f, false, 2000.0, 250.0, 25.0 },
        { 0.5f, false, 4000.0, std::sqrt (250.0 * 17000.0), 25.0 },
        { 1.0f, true, 200.0, 17000.0, 1500.0 },
        { 0.0f, true, 100.0, 17000.0, 25.0 },
    };

    auto onePole = [] (double f, double fc, double fs, bool highPass)
    {
        // These are first-order bilinear magnitudes with prewarped corners: a tone at the corner
        // gives r = 1 and a gain of 1 / √2.
        const auto r = std::tan (juce::MathConstants<double>::pi * f / fs) / std::tan (juce::MathConstants<double>::pi * fc / fs);
        return highPass ? r / std::sqrt (1.0 + r * r) : 1.0 / std::sqrt (1.0 + r * r);
    };

    for (const auto fs : sampleRates)
        for (const auto& row : rows)
        {
            // 1/4 at 120 bpm, feedback at its floor.
            const auto length = (size_t) (1.0 * fs);
            const auto tone = sine (length, row.toneHz, fs, 0.1f, 0, (size_t) (0.4 * fs));
            const auto out = runSettled (simpleDelay, fs, { knobForDivision (6), 0.5f, 0.0f, row.knob4 },
                                         { 1.0f, 0.0f, 0.0f, row.highPass ? 1.0f : 0.0f }, { tone, tone });
            // The echo window 0.6–0.85 s is compared with the input window 0.1–0.35 s; the tone
            // lasts 0.4 s and echoes 0.5 s later.
            const auto gain = rms (out.left, (size_t) (0.6 * fs), (size_t) (0.85 * fs)) / rms (tone, (size_t) (0.1 * fs), (size_t) (0.35 * fs));
            const auto expected = onePole (row.toneHz, row.lpHz, fs, false) * onePole (row.toneHz, row.hpHz, fs, true);
            EXPECT_NEAR (gain, expected, 0.02 * expected + 0.002) << fs << " Hz, knob 4 " << row.knob4 << (row.highPass ? " HP" : " LP");
        }
}

TEST (KwFxNode_SimpleDelay, TimeChangeDipsTheWriteGainToPoint7AndBack)
{
    for (const auto fs : sampleRates)
    {
        const juce::ScopedNoDenormals noDenormals;
        NodeTestRig rig (simpleDelay, fs, 512);
        rig.setKnobs ({ 0.5f, 0.5f, 0.0f, 1.0f });
        rig.setButtons (noButtons);

        const auto length = (size_t) (4.0 * fs);
        auto left = sine (length, 500.0, fs, 0.2f);
        auto right = left;

        // Settle on the tone, then move the time a little (the read glides, the tone stays put).
        const auto change = (size_t) (1.5 * fs) / 512 * 512;
        std::vector<float> l1 (left.begin(), left.begin() + (long) change), r1 (l1);
        rig.run (l1, r1);
        rig.setKnobs ({ 0.51f, 0.5f, 0.0f, 1.0f });
        std::vector<float> l2 (left.begin() + (long) change, left.end()), r2 (l2);
        rig.run (l2, r2);

        // Envelope in 5 ms windows, relative to the settled level before the change.
        const auto before = rms (l1, change - (size_t) (0.2 * fs), change);
        const auto window = (size_t) (0.005 * fs);
        // Starts above any possible level so the first window is always taken.
        double lowest = 10.0;
        size_t lowestAt = 0;

        for (size_t from = 0; from + window <= l2.size(); from += window)
        {
            const auto level = rms (l2, from, from + window) / before;

            if (level < lowest)
            {
                lowest = level;
                lowestAt = from;
            }
        }

        // The dip reaches 0.7 after floor (0.001 fs) blocks, is heard one delay time later,
        // and the level is back once as many blocks have passed again.
        const auto dipBlocks = std::floor (0.001 * fs);
        EXPECT_NEAR (lowest, 0.7, 0.04) << fs;
        EXPECT_NEAR ((double) lowestAt / fs, dipBlocks * 512.0 / fs + 0.18, 0.06) << fs;
        const auto after = (size_t) ((2.0 * dipBlocks * 512.0 / fs + 0.4) * fs);
        EXPECT_NEAR (rms (l2, after, after + (size_t) (0.2 * fs)) / before, 1.0, 0.04) << fs;
    }
}

TEST (KwFxNode_SimpleDelay, AfterATimeChangeTheEchoLandsOnTheNewTime)
{
    // The read glides to the new time; once settled the echo is where a fresh node puts it. In
    // single precision the glide alone would stall short of it, by up to 2 ms at 192 kHz.
    struct Row
    {
        float fromKnob, toKnob;
        double seconds;
    };

    // Knob 0.9 gives 0.7042 s. Ten seconds of settling leave the glide time to finish before the
    // impulse.
    const Row rows[] = { { 0.5f, 1.0f, 1.0 }, { 1.0f, 0.5f, 0.1732062 }, { 0.0f, 0.9f, 0.7042261 } };

    for (const auto fs : sampleRates)
        for (const auto& row : rows)
        {
            const juce::ScopedNoDenormals noDenormals;
            NodeTestRig rig (simpleDelay, fs);
            rig.setKnobs ({ row.fromKnob, 0.5f, 0.0f, 1.0f });
            rig.settle (1.0);
            rig.setKnobs ({ row.toKnob, 0.5f, 0.0f, 1.0f });
            rig.settle (10.0);

            const auto length = (size_t) ((row.seconds + 0.05) * fs);
            auto left = impulse (length);
            auto right = impulse (length);
            rig.run (left, right);
            const auto found = echoOnsets (left, fs);
            ASSERT_FALSE (found.empty());
            EXPECT_NEAR ((double) found[0], row.seconds * fs, 1.5) << fs << " Hz, knob " << row.fromKnob << " to " << row.toKnob;
        }
}
