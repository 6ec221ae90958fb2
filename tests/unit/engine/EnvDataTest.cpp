/*
 * Checks how an envelope follower's value record maps its parameter IDs. createParamMap builds the
 * ten IDs of one unit, and isContain stores a value into the matching atomic field and reports
 * whether the ID was one of its own.
 */
#include "engine/EnvData.h"

#include <gtest/gtest.h>

TEST (EnvData, ParamMapFollowsTheParameterTableOrder)
{
    EnvData data;
    data.createParamMap (1);

    // Unit index 1 gives IDs containing unit2: the index counts from zero and the names count from
    // one.
    const juce::StringArray expected { "env_unit2_hp",   "env_unit2_lp",  "env_unit2_atk",   "env_unit2_rel",
                                       "env_unit2_gain", "env_unit2_smth", "env_unit2_amp", "env_unit2_delay",
                                       "env_unit2_inv",  "env_unit2_sc" };

    EXPECT_EQ (data.ids, expected);
}

TEST (EnvData, StoresEachValueIntoTheFieldItsSuffixNames)
{
    EnvData data;
    data.createParamMap (0);

    const std::pair<const char*, std::atomic<float>*> values[] = {
        { "env_unit1_hp", &data.hp },     { "env_unit1_lp", &data.lp },       { "env_unit1_atk", &data.atk },
        { "env_unit1_rel", &data.rel },   { "env_unit1_gain", &data.gain },   { "env_unit1_smth", &data.smth },
        { "env_unit1_amp", &data.amp },   { "env_unit1_delay", &data.delay },
    };

    // Each field gets a different value (0.11, 0.21 and so on), so a value stored into the wrong
    // field is caught.
    auto x = 0.11f;

    for (const auto& [id, field] : values)
    {
        SCOPED_TRACE (id);
        EXPECT_TRUE (data.isContain (id, x));
        EXPECT_EQ (field->load(), x);
        x += 0.1f;
    }

    // inv and sc hold flags. 1.0 and 0.4 set them, and 0.0 clears sc again.
    EXPECT_TRUE (data.isContain ("env_unit1_inv", 1.0f));
    EXPECT_TRUE (data.inv.load());
    EXPECT_TRUE (data.isContain ("env_unit1_sc", 0.4f));
    EXPECT_TRUE (data.sc.load());
    EXPECT_TRUE (data.isContain ("env_unit1_sc", 0.0f));
    EXPECT_FALSE (data.sc.load());
}

TEST (EnvData, IgnoresTheOtherFollowersIds)
{
    EnvData data;
    data.createParamMap (0);

    // Both another unit's ID and another module's ID return false and leave the fields at their
    // starting zero.
    EXPECT_FALSE (data.isContain ("env_unit2_hp", 0.7f));
    EXPECT_FALSE (data.isContain ("lfo_unit1_smth", 0.7f));
    EXPECT_EQ (data.hp.load(), 0.0f);
    EXPECT_EQ (data.smth.load(), 0.0f);
}
