/*
 * Pins down the text forms of the plug-in's UI state: unit orders, hide states and lock flags, all
 * as underscore-separated tokens. It checks which texts are refused, how damaged texts are mended,
 * and the canonical text each form is written back as.
 */
#include "plugin/UiStateText.h"

#include <gtest/gtest.h>

using namespace kw::uistate;

TEST (UiStateText, UnitOrdersAreReadOnlyWhenTheyArePermutations)
{
    struct Case
    {
        const char* text;
        bool valid;
        UnitOrder order;
    };
    // Shape and count matter as much as value. A leading space, a leading zero, a decimal point, a
    // trailing underscore or a quoted token is refused just like a duplicate or an out-of-range
    // unit.
    const Case cases[] = {
        { "0_1_2_3_4", true, { 0, 1, 2, 3, 4 } },
        { "4_3_2_1_0", true, { 4, 3, 2, 1, 0 } },
        { "2_0_1_3_4", true, { 2, 0, 1, 3, 4 } },
        { "0_1_2_3", false, {} },
        { "0_1_2_3_4_5", false, {} },
        { "0_1_2_3_4_", false, {} },
        { "0_0_1_2_3", false, {} },
        { "0_1_2_3_5", false, {} },
        { "-1_0_1_2_3", false, {} },
        { "a_b_c_d_e", false, {} },
        { "0_1_2_3_4x", false, {} },
        { " 0_1_2_3_4", false, {} },
        { "00_1_2_3_4", false, {} },
        { "0.5_1_2_3_4", false, {} },
        { "", false, {} },
        { "\"0_1\"_2_3_4", false, {} },
    };

    for (const auto& c : cases)
    {
        // Nine is no unit, so a parse that wrote anything before refusing would show here.
        UnitOrder order { 9, 9, 9, 9, 9 };
        EXPECT_EQ (parseUnitOrder (c.text, order), c.valid) << c.text;
        const auto expected = c.valid ? c.order : UnitOrder { 9, 9, 9, 9, 9 };
        EXPECT_EQ (order, expected) << "a refused text leaves the order alone: " << c.text;
    }
}

TEST (UiStateText, UnitOrderTextRoundTrips)
{
    const UnitOrder order { 3, 1, 4, 0, 2 };
    EXPECT_EQ (unitOrderText (order), "3_1_4_0_2");
    UnitOrder back {};
    ASSERT_TRUE (parseUnitOrder (unitOrderText (order), back));
    EXPECT_EQ (back, order);
    EXPECT_FALSE (isUnitOrder ({ 0, 1, 2, 3, 3 }));
    EXPECT_FALSE (isUnitOrder ({ 0, 1, 2, 3, 5 }));
    EXPECT_FALSE (isUnitOrder ({ -1, 1, 2, 3, 4 }));
}

TEST (UiStateText, HideStatesNeedFiveSwitchTokens)
{
    // Only 0 and 1 are switch tokens, and an empty token between two underscores is refused.
    const std::pair<const char*, bool> cases[] = {
        { "0_1_1_1_1", true }, { "1_1_1_1_1", true }, { "0_0_0_0_0", true },  { "0_1_1_1", false },
        { "0_1_1_1_1_1", false }, { "0_1_2_1_1", false }, { "0_1_x_1_1", false }, { "", false },
        { "0__1_1_1", false },
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ (isHideStatesText (text), valid) << text;
}

TEST (UiStateText, LockTokensFollowTheWholeNumberRule)
{
    struct Case
    {
        const char* text;
        const char* canonical;
    };
    // Missing and non-numeric tokens read as 0, positive ones as 1 and negative ones as 0. Tokens
    // past the fourth are dropped, so "1_0" becomes "1_0_0_0" and "2_0_0_0" becomes "1_0_0_0".
    const Case cases[] = {
        { "0_0_0_0", "0_0_0_0" },   { "1_0_0_1", "1_0_0_1" }, { "1_0", "1_0_0_0" },     { "", "0_0_0_0" },
        { "abc", "0_0_0_0" },       { "2_0_0_0", "1_0_0_0" }, { "-1_1_0_0", "0_1_0_0" }, { "1_0_0_0_1", "1_0_0_0" },
        { "1_1_1_1_1_1", "1_1_1_1" }, { "x_1_y_1", "0_1_0_1" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (lockText (lockFlags (c.text)), c.canonical) << c.text;
}

TEST (UiStateText, MinimisingRewritesOneTokenAndMendsDamagedTexts)
{
    struct Case
    {
        const char* text;
        int unit;
        bool hidden;
        const char* result;
    };
    // Damaged texts are mended, not refused. "0_1_1" with unit 0 hidden is padded with zeros and
    // its first token set, giving "1_1_1_0_0". "0_x_1_1_1_1" turns x into 0 and loses its sixth
    // token. A unit outside 0 to 4, or an empty text, gives an empty result.
    const Case cases[] = {
        { "0_1_1_1_1", 2, false, "0_1_0_1_1" }, { "0_1_1_1_1", 2, true, "0_1_1_1_1" },
        { "0_1_1_1_1", 0, true, "1_1_1_1_1" },  { "1_1_1_1_1", 4, false, "1_1_1_1_0" },
        { "0_1_1", 0, true, "1_1_1_0_0" },      { "0_x_1_1_1_1", 4, true, "0_0_1_1_1" },
        { "0_1_1_1_1", 5, true, "" },           { "0_1_1_1_1", -1, true, "" },
        { "", 1, true, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (hideStatesWith (c.text, c.unit, c.hidden), c.result) << c.text << " unit " << c.unit;
}
