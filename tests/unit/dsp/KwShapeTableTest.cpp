#include "dsp/KwShapeTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (KwShapeTable, ReadsInterpolateAndClampTheirArgument)
{
    KwShapeTable table;
    table.initialise ([] (float x) { return 2.0f * x + 1.0f; }, 128);

    EXPECT_FLOAT_EQ (table (0.0f), 1.0f);
    EXPECT_FLOAT_EQ (table (0.25f), 1.5f);
    EXPECT_FLOAT_EQ (table (1.0f), 3.0f);

    // Outside 0..1, infinite or no number at all: the nearest end (NaN reads the start), never
    // an index outside the table.
    const std::pair<float, float> outside[] = { { -0.5f, 1.0f },
                                                { 7.0f, 3.0f },
                                                { std::numeric_limits<float>::infinity(), 3.0f },
                                                { -std::numeric_limits<float>::infinity(), 1.0f },
                                                { std::numeric_limits<float>::quiet_NaN(), 1.0f } };

    for (const auto& [x, expected] : outside)
        EXPECT_FLOAT_EQ (table (x), expected) << x;
}
