/*
 * Tests for the static tempo-division helpers of KwMod2_EngineBase. These map a control value in
 * 0..1 to one of 27 note divisions and give each division a name and an LFO rate in Hz for a
 * tempo. Controls outside the division range give a rate of zero, and indices outside it give
 * empty names.
 */
#include "engine/KwMod2_EngineBase.h"

#include <gtest/gtest.h>

namespace
{
// A division index with its expected name and its rate in Hz at 120 bpm.
struct DivisionRow
{
    int k;
    const char* name;
    float rateAt120;
};

// The 27 divisions at 120 bpm (a whole note lasts 2 s).
const DivisionRow divisionRows[] = {
    { 0, "16/1", 0.03125f },    { 1, "8/1", 0.0625f },     { 2, "4/1", 0.125f },
    { 3, "2/1D", 0.16666675f }, { 4, "4/1T", 0.1875f },    { 5, "2/1", 0.25f },
    { 6, "1/1D", 0.3333335f },  { 7, "2/1T", 0.375f },     { 8, "1/1", 0.5f },
    { 9, "1/2D", 0.666667f },   { 10, "1/1T", 0.75f },     { 11, "1/2", 1.0f },
    { 12, "1/4D", 1.333334f },  { 13, "1/2T", 1.5f },      { 14, "1/4", 2.0f },
    { 15, "1/8D", 2.666668f },  { 16, "1/4T", 3.0f },      { 17, "1/8", 4.0f },
    { 18, "1/16D", 5.333336f }, { 19, "1/8T", 6.0f },      { 20, "1/16", 8.0f },
    { 21, "1/32D", 10.66667f }, { 22, "1/16T", 12.0f },    { 23, "1/32", 16.0f },
    { 24, "1/64D", 21.33334f }, { 25, "1/32T", 24.0f },    { 26, "1/64", 32.0f },
};

// The middle of the control range that selects division k.
float controlFor (int k)
{
    // For example, k = 14 gives 14.5 / 27 ≈ 0.537, well inside the slice for "1/4".
    return ((float) k + 0.5f) / 27.0f;
}
} // namespace

TEST (KwMod2TempoDivisions, EveryDivisionHasItsNameAndRateAt120Bpm)
{
    ASSERT_EQ (std::size (divisionRows), (size_t) KwMod2_EngineBase::numTempoDivisions);

    for (const auto& row : divisionRows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (KwMod2_EngineBase::getTempoDivisionName (row.k), juce::String (row.name));
        EXPECT_NEAR (KwMod2_EngineBase::getSyncedLfoRate (controlFor (row.k), 120.0f), row.rateAt120,
                     row.rateAt120 * 2.0e-6f);
    }
}

TEST (KwMod2TempoDivisions, ControlEdgesSelectTheOuterAndMiddleDivisions)
{
    struct Row
    {
        float x, bpm, expected;
    };

    // The control is scaled by 27 and truncated. 0.5 → 13.5 → 13 ("1/2T"), 0.52 → 14.04 → 14
    // ("1/4"), and 1.0 → 27 still gives the last division. Halving the tempo to 60 halves the
    // rate.
    const Row rows[] = {
        { 0.0f, 120.0f, 0.03125f }, // "16/1"
        { 0.5f, 120.0f, 1.5f },     // "1/2T"
        { 1.0f, 120.0f, 32.0f },    // "1/64"
        { 0.52f, 120.0f, 2.0f },    // "1/4"
        { 0.52f, 60.0f, 1.0f },
        { -0.01f, 120.0f, 0.03125f }, // truncates towards zero, still division 0
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.x);
        EXPECT_FLOAT_EQ (KwMod2_EngineBase::getSyncedLfoRate (row.x, row.bpm), row.expected);
    }
}

TEST (KwMod2TempoDivisions, DottedFactorIsTheRoundedTwoThirds)
{
    // 0.666667 rather than 2/3: "2/1D" at 120 bpm is a hair above 1/6 Hz.
    EXPECT_EQ (KwMod2_EngineBase::getSyncedLfoRate (controlFor (3), 120.0f), 0.25f * 0.666667f);
    EXPECT_GT (KwMod2_EngineBase::getSyncedLfoRate (controlFor (3), 120.0f), 1.0f / 6.0f);
}

TEST (KwMod2TempoDivisions, ControlsOutsideTheDivisionsGiveZero)
{
    // These fall outside the divisions once scaled: -0.0371 × 27 ≈ -1.0017 truncates to -1, and 27
    // / 26.9999 is a little above 1.
    const float outside[] = { -0.0371f, -0.5f, 27.0f / 26.9999f, 1.1f, 1.0e30f, -1.0e30f,
                              std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() };

    for (auto x : outside)
    {
        SCOPED_TRACE (x);
        EXPECT_EQ (KwMod2_EngineBase::getSyncedLfoRate (x, 120.0f), 0.0f);
    }

    // Indices just outside 0..26 give empty names.
    EXPECT_TRUE (KwMod2_EngineBase::getTempoDivisionName (-1).isEmpty());
    EXPECT_TRUE (KwMod2_EngineBase::getTempoDivisionName (27).isEmpty());
}

TEST (KwMod2TempoDivisions, RatesRiseStrictlyAndDoubleWithTheTempo)
{
    const float tempos[] = { 10.0f, 60.0f, 97.3f, 120.0f, 174.0f };

    for (auto bpm : tempos)
    {
        SCOPED_TRACE (bpm);
        auto previous = 0.0f;

        // At each tempo, every division must be faster than the one before it.
        for (int k = 0; k < KwMod2_EngineBase::numTempoDivisions; ++k)
        {
            const auto rate = KwMod2_EngineBase::getSyncedLfoRate (controlFor (k), bpm);
            EXPECT_GT (rate, previous);
            // Doubling the tempo must double the rate, to within a relative 1e-5.
            EXPECT_NEAR (KwMod2_EngineBase::getSyncedLfoRate (controlFor (k), 2.0f * bpm), 2.0f * rate,
                         rate * 1.0e-5f);
            previous = rate;
        }
    }
}
