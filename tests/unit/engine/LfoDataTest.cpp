/*
 * Tests LfoData's parameter map. createParamMap(index) builds the eleven ids of LFO index + 1, and
 * isContain stores a matching value in its atomic field, converting it where needed, while it
 * rejects ids that are not in the list.
 */
#include "engine/LfoData.h"

#include <gtest/gtest.h>

TEST (LfoData, ParamMapListsTheElevenIdsOfItsLfoInFieldOrder)
{
    LfoData data;
    data.createParamMap (2);
    // Building twice must leave eleven ids, not twenty-two, which the size check below confirms.
    data.createParamMap (2); // a second build replaces the list

    // Index 2 yields "unit3" because the ids count from one.
    const juce::StringArray expected { "lfo_unit3_wave", "lfo_unit3_rate", "lfo_unit3_sync", "lfo_unit3_ph",
                                       "lfo_unit3_inv",  "lfo_unit3_offst", "lfo_unit3_jit", "lfo_unit3_squ",
                                       "lfo_unit3_sat",  "lfo_unit3_wid",  "lfo_unit3_smth" };

    ASSERT_EQ (data.parameterIds.size(), expected.size());

    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (data.parameterIds[i], expected[i]);
}

TEST (LfoData, StoresEachControlWithItsConversion)
{
    LfoData data;
    data.createParamMap (0);

    EXPECT_TRUE (data.isContain ("lfo_unit1_wave", 6.9f));
    // The wave index is truncated, so 6.9 is stored as 6.
    EXPECT_EQ (data.wave.load(), 6);
    EXPECT_TRUE (data.isContain ("lfo_unit1_rate", 0.3f));
    EXPECT_EQ (data.rate.load(), 0.3f);
    EXPECT_TRUE (data.isContain ("lfo_unit1_ph", 0.7f));
    EXPECT_EQ (data.ph.load(), 0.7f);
    EXPECT_TRUE (data.isContain ("lfo_unit1_jit", 0.2f));
    EXPECT_EQ (data.jit.load(), 0.2f);
    EXPECT_TRUE (data.isContain ("lfo_unit1_wid", 0.4f));
    EXPECT_EQ (data.wid.load(), 0.4f);
    EXPECT_TRUE (data.isContain ("lfo_unit1_smth", 0.9f));
    EXPECT_EQ (data.smth.load(), 0.9f);

    struct OffsetRow
    {
        float plain, stored;
    };

    // The offset maps 0..1 onto -1..1 as 2 * plain - 1, so 0.5 is stored as 0.
    for (const auto& row : { OffsetRow { 0.0f, -1.0f }, OffsetRow { 0.5f, 0.0f }, OffsetRow { 1.0f, 1.0f } })
    {
        EXPECT_TRUE (data.isContain ("lfo_unit1_offst", row.plain));
        EXPECT_EQ (data.offst.load(), row.stored);
    }

    const std::pair<const char*, std::atomic<bool>*> switches[] = {
        { "lfo_unit1_sync", &data.sync }, { "lfo_unit1_inv", &data.inv },
        { "lfo_unit1_squ", &data.squ },   { "lfo_unit1_sat", &data.sat },
    };

    for (const auto& [id, field] : switches)
    {
        SCOPED_TRACE (id);
        EXPECT_TRUE (data.isContain (id, 1.0f));
        EXPECT_TRUE (field->load());
        EXPECT_TRUE (data.isContain (id, 0.0f));
        EXPECT_FALSE (field->load());
    }
}

TEST (LfoData, IgnoresTheIdsOfOtherLfosAndUnknownIds)
{
    LfoData data;
    data.createParamMap (1);

    for (const char* id : { "lfo_unit1_rate", "lfo_unit3_rate", "env_unit2_atk", "macro2", "" })
    {
        SCOPED_TRACE (id);
        EXPECT_FALSE (data.isContain (id, 0.9f));
    }

    // The rate is still 0.5 from before any write, which shows none of the rejected ids reached
    // it.
    EXPECT_EQ (data.rate.load(), 0.5f);
}
