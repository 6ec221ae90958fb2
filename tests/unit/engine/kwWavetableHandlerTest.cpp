/*
 * Checks the LFO shape functions that kwWavetableHandler::getWavetableFunc returns. One test
 * evaluates each shape at fixed phase and value points, one checks that the ramps stay below 1
 * until phase 1, and one samples every table shape at 4097 even phases to check it stays within 0
 * to 1.
 */
#include "engine/kwWavetableHandler.h"

#include <gtest/gtest.h>

namespace
{
// Builds a new handler on each call, takes the function for the wave's integer index and evaluates
// it at phase p. Every test here passes phases from 0 to 1.
float shape (LfoWaveIndex wave, float p)
{
    return kwWavetableHandler().getWavetableFunc ((int) wave) (p);
}
} // namespace

TEST (KwWavetableHandler, ShapesPassTheirDefiningPoints)
{
    struct Row
    {
        LfoWaveIndex wave;
        float phase, expected;
    };

    // The two UpDown rows 0.0001 apart in phase differ by about 0.0002 in value. That difference
    // is larger than the 1e-4 tolerance, so the table also pins the curve just below 0.35.
    const Row rows[] = {
        { LfoWaveIndex::Sin, 0.0f, 0.0f },      { LfoWaveIndex::Sin, 0.5f, 1.0f },
        { LfoWaveIndex::Sin, 0.25f, 0.42f },    { LfoWaveIndex::Tri, 0.25f, 0.5f },
        { LfoWaveIndex::Tri, 0.5f, 1.0f },      { LfoWaveIndex::Tri, 0.75f, 0.5f },
        { LfoWaveIndex::ExpLog, 0.0f, 0.0f },   { LfoWaveIndex::ExpLog, 0.25f, 0.14358729f },
        { LfoWaveIndex::ExpLog, 0.5f, 1.0f },   { LfoWaveIndex::ExpLog, 0.75f, 0.81225239f },
        { LfoWaveIndex::Up, 0.3f, 0.3f },       { LfoWaveIndex::UpC1, 0.0f, 0.0f },
        { LfoWaveIndex::UpC1, 0.5f, 0.5f },     { LfoWaveIndex::UpC1, 0.25f, 0.07179365f },
        { LfoWaveIndex::UpDown, 0.0f, 0.0f },   { LfoWaveIndex::UpDown, 0.3499f, 0.64981f },
        { LfoWaveIndex::UpDown, 0.35f, 0.65f }, { LfoWaveIndex::UpDown, 0.65f, 0.35f },
        { LfoWaveIndex::RectUp, 0.25f, 0.99682f }, { LfoWaveIndex::RectUp, 0.75f, 0.00318f },
    };

    for (const auto& row : rows)
    {
        // Tags any failure with the row's wave index and phase, so the failing row can be
        // identified.
        SCOPED_TRACE (testing::Message() << "wave " << (int) row.wave << " phase " << row.phase);
        EXPECT_NEAR (shape (row.wave, row.phase), row.expected, 1.0e-4f);
    }
}

TEST (KwWavetableHandler, RampsReachOneOnlyAtTheEndOfTheCycle)
{
    for (auto wave : { LfoWaveIndex::Up, LfoWaveIndex::UpC1, LfoWaveIndex::UpDown })
    {
        SCOPED_TRACE ((int) wave);
        // The value must be strictly below 1 at phase 0.99 and within 1e-5 of 1 at phase 1.0, so
        // the ramps reach the top only at the end of the cycle.
        EXPECT_LT (shape (wave, 0.99f), 1.0f);
        EXPECT_NEAR (shape (wave, 1.0f), 1.0f, 1.0e-5f);
    }
}

TEST (KwWavetableHandler, EveryShapeStaysWithinTheUnitRange)
{
    for (int wave = 0; wave < kwWavetableHandler::numTableShapes; ++wave)
    {
        const auto fn = kwWavetableHandler().getWavetableFunc (wave);

        // i runs from 0 to 4096 inclusive, so both ends, phase 0 and phase 1, are sampled. ASSERT
        // stops the test at the first value out of range.
        for (int i = 0; i <= 4096; ++i)
        {
            const auto y = fn ((float) i / 4096.0f);
            ASSERT_GE (y, 0.0f) << "wave " << wave << " at " << i;
            ASSERT_LE (y, 1.0f) << "wave " << wave << " at " << i;
        }
    }
}
