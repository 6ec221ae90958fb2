/*
 * Checks the parameter table that makeMyParamProfiles fills: five parallel arrays of ids, names,
 * ranges, defaults and text functions, where one row index names the same parameter in all five.
 * The fixture fills a fresh profile for each test, and the cases pin chosen rows, the repeated
 * unit block reached through unitRow and unitPrefix, the meta rows, and that a second fill
 * replaces the table rather than appending to it. The second half calls the kw::paramtext rules
 * directly with normalised values and checks num's number format.
 */
#include "params/ParamTextRules.h"
#include "params/VuVOZIR2_ParamProfile.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
struct ProfileFixture : ::testing::Test
{
    // Each test gets its own profile, filled once here before the test body runs.
    void SetUp() override { profile.makeMyParamProfiles(); }
    VuVOZIR2_ParamProfile profile;
};

// Kind sets the expected range step: interval 0 for continuous rows and 1 for toggles and choices.
enum class Kind
{
    continuous,
    toggle,
    choice
};

// end is the plain range end, for example 22 for the fx type choice and 1 for toggles and
// continuous rows; plainDefault is compared with paramDefaults and passed to the row's text
// function, which must return textAtDefault, empty for rows that show nothing at their default.
struct RowCase
{
    int row;
    const char* id;
    const char* name;
    Kind kind;
    float end;
    float plainDefault;
    const char* textAtDefault;
};

// One or more rows of every block kind, with the text each shows at its default.
const RowCase rowCases[] = {
    { 0, "low_bandctrl_lim", "Dummy", Kind::toggle, 1, 0, "" },
    { 1, "low_bandctrl_mute", "LowBand Mute", Kind::toggle, 1, 0, "" },
    { 4, "low_bandctrl_in", "LowBand In", Kind::continuous, 1, 0.5f, "0dB" },
    { 5, "low_bandctrl_wid", "LowBand Width", Kind::continuous, 1, 0.5f, "100%" },
    { 6, "low_bandctrl_pan", "LowBand Pan", Kind::continuous, 1, 0.5f, "C" },
    { 8, "low_unit1_onoff", "Low Unit1 OnOff", Kind::toggle, 1, 1, "" },
    { 9, "low_unit1_fxtype", "Low Unit1 FxType", Kind::choice, 22, 0, "" },
    { 19, "low_unit1_modsrc11", "Low Unit1 ModSrc11", Kind::choice, 10, 0, "" },
    { 38, "low_unit1_moddep52", "Low Unit1 ModDep52", Kind::continuous, 1, 0.5f, "" },
    { 163, "mid_bandctrl_lim", "Dummy", Kind::toggle, 1, 0, "" },
    { 168, "mid_bandctrl_wid", "MidBand Width", Kind::continuous, 1, 0.5f, "100%" },
    { 326, "high_bandctrl_lim", "Dummy", Kind::toggle, 1, 0, "" },
    { 337, "high_unit1_knob2", "High Unit1 Knob2", Kind::continuous, 1, 0.5f, "" },
    { 399, "high_unit3_knob2", "High Unit3 Knob2", Kind::continuous, 1, 0.5f, "" },
    { 488, "high_unit5_moddep52", "High Unit5 ModDep52", Kind::continuous, 1, 0.5f, "" },
    { 489, "master_bandctrl_lim", "Master Limit", Kind::toggle, 1, 0, "" },
    { 490, "master_bandctrl_mute", "Master Mute", Kind::toggle, 1, 0, "" },
    { 491, "master_bandctrl_byp", "Master Bypass", Kind::toggle, 1, 0, "" },
    { 493, "master_bandctrl_pan", "Master Pan", Kind::continuous, 1, 0.5f, "C" },
    { 494, "master_bandctrl_out", "Master Out", Kind::continuous, 1, 0.5f, "0dB" },
    { 495, "master_fx_onoff", "Master FX OnOff", Kind::toggle, 1, 1, "" },
    { 522, "master_fx_moddep41", "Master FX ModDep41", Kind::continuous, 1, 0.5f, "" },
    { 526, "xover_lowmid", "Xover Low/Mid", Kind::continuous, 1, 0.5f, "" },
    { 527, "xover_midhigh", "Xover Mid/High", Kind::continuous, 1, 0.5f, "" },
    { 528, "eq_onoff", "EQ On/Off", Kind::toggle, 1, 0, "" },
    { 529, "eq_low_freq", "EQ Low Freq", Kind::continuous, 1, 0.5f, "111.8Hz" },
    { 531, "eq_mid_freq", "EQ Mid Freq", Kind::continuous, 1, 0.5f, "1100Hz" },
    { 533, "eq_high_freq", "EQ High Freq", Kind::continuous, 1, 0.5f, "4898.9Hz" },
    { 534, "eq_high_gain", "EQ High Gain", Kind::continuous, 1, 0.5f, "0dB" },
    { 535, "mod_wndwsel", "Mod Window", Kind::choice, 6, 0, "" },
    { 536, "lfo_unit1_wave", "LFO Unit1 Wave", Kind::choice, 7, 0, "" },
    { 537, "lfo_unit1_rate", "LFO Unit1 Rate", Kind::continuous, 1, 0.5f, "0.447Hz" },
    { 538, "lfo_unit1_ph", "LFO Unit1 Phase", Kind::continuous, 1, 0, "0%" },
    { 539, "lfo_unit1_offst", "LFO Unit1 Offset", Kind::continuous, 1, 0.5f, "0%" },
    { 545, "lfo_unit1_wid", "LFO Unit1 Width", Kind::continuous, 1, 1, "100%" },
    { 578, "lfo_unit4_wid", "LFO Unit4 Width", Kind::continuous, 1, 1, "100%" },
    { 579, "lfo_unit4_smth", "LFO Unit4 Smth", Kind::continuous, 1, 0, "0%" },
    { 580, "env_unit1_hp", "Env Unit1 HP", Kind::continuous, 1, 0, "0" },
    { 581, "env_unit1_lp", "Env Unit1 LP", Kind::continuous, 1, 1, "100" },
    { 582, "env_unit1_atk", "Env Unit1 Atk", Kind::continuous, 1, 0.5f, "53.8ms" },
    { 583, "env_unit1_rel", "Env Unit1 Rel", Kind::continuous, 1, 0.5f, "" },
    { 584, "env_unit1_gain", "Env Unit1 Gain", Kind::continuous, 1, 0, "+0dB" },
    { 586, "env_unit1_amp", "Env Unit1 Amp", Kind::continuous, 1, 1, "100" },
    { 599, "env_unit2_sc", "Env Unit2 SC", Kind::toggle, 1, 0, "" },
    { 600, "macro1", "Macro1", Kind::continuous, 1, 0, "" },
    { 603, "macro4", "Macro4", Kind::continuous, 1, 0, "" },
    { 604, "xover_lowmid_modsrc1", "XOver Mod Src1", Kind::choice, 10, 0, "" },
    { 607, "xover_lowmid_moddep2", "XOver Mod Dep2", Kind::continuous, 1, 0.5f, "" },
    { 608, "xover_midhigh_modsrc1", "XOver Mod Src1", Kind::choice, 10, 0, "" },
    { 611, "xover_midhigh_moddep2", "XOver Mod Dep2", Kind::continuous, 1, 0.5f, "" },
    { 612, "macrodisp_onoff", "Macro Disp On/Off", Kind::toggle, 1, 0, "" },
};
} // namespace

TEST_F (ProfileFixture, HasExactly613DistinctIds)
{
    // 613 rows break down as three band blocks of 163 (8 control rows plus five 31-row units) =
    // 489, then master control 6 and master FX 31 up to 526, xover 2, EQ 7, mod window 1, four
    // 11-row LFOs, two 10-row envelopes, four macros, 8 xover mod rows and one macro display row.
    ASSERT_EQ (profile.paramIds.size(), 613);
    ASSERT_EQ (profile.paramNames.size(), 613);
    ASSERT_EQ (profile.paramRanges.size(), 613);
    ASSERT_EQ (profile.paramDefaults.size(), 613);
    ASSERT_EQ (profile.paramTextFuncs.size(), 613);

    // Names may repeat, for example "Dummy" on each band's lim row and "XOver Mod Src1" in both
    // xover mod blocks, so only the ids must be unique.
    std::set<juce::String> ids (profile.paramIds.begin(), profile.paramIds.end());
    EXPECT_EQ (ids.size(), 613u);
}

TEST_F (ProfileFixture, RowsMatchTheirBlockLayout)
{
    for (const auto& c : rowCases)
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (profile.paramIds[c.row], c.id);
        EXPECT_EQ (profile.paramNames[c.row], c.name);

        const auto& range = profile.paramRanges.getReference (c.row);
        EXPECT_EQ (range.start, 0.0f);
        EXPECT_EQ (range.end, c.end);
        // Every listed row starts at 0 with skew 1, so plain and normalised values match for the 0
        // to 1 rows.
        EXPECT_EQ (range.interval, c.kind == Kind::continuous ? 0.0f : 1.0f);
        EXPECT_EQ (range.skew, 1.0f);
        EXPECT_EQ (profile.paramDefaults[c.row], c.plainDefault);
        // Each text function takes the plain value plus 8 as its second argument.
        EXPECT_EQ (profile.paramTextFuncs[c.row] (c.plainDefault, 8), c.textAtDefault);
    }
}

TEST_F (ProfileFixture, EveryUnitBlockHasTheSameLayoutAndDefaults)
{
    // Bands 0 to 2 hold five units and band 3 a single master FX unit, 16 blocks in all; unitRow
    // gives 8 for low unit 1, so modsrc11 falls at 19 and moddep52 at 38, as in rowCases.
    for (int band = 0; band < 4; ++band)
        for (int unit = 0; unit < (band < 3 ? 5 : 1); ++unit)
        {
            const int first = VuVOZIR2_ParamProfile::unitRow (band, unit);
            const auto prefix = VuVOZIR2_ParamProfile::unitPrefix (band, unit);
            SCOPED_TRACE (prefix.toStdString());
            EXPECT_EQ (profile.paramIds[first], prefix + "onoff");
            EXPECT_EQ (profile.paramDefaults[first], 1.0f);
            EXPECT_EQ (profile.paramIds[first + 1], prefix + "fxtype");
            // Offsets 11 to 20 hold the ten mod sources and 21 to 30 the ten depths, ordered
            // source by source (11, 12, 21, 22, …), so master moddep41 is at 495 + 27 = 522.
            EXPECT_EQ (profile.paramIds[first + 10], prefix + "slider");
            EXPECT_EQ (profile.paramIds[first + 11], prefix + "modsrc11");
            EXPECT_EQ (profile.paramIds[first + 12], prefix + "modsrc12");
            EXPECT_EQ (profile.paramIds[first + 21], prefix + "moddep11");
            EXPECT_EQ (profile.paramIds[first + 30], prefix + "moddep52");
            // Offset 0 (onoff) defaults to on, and offsets 2 to 5 default to 0.5, the middle of
            // their 0 to 1 range.
            for (int k = 2; k <= 5; ++k)
                EXPECT_EQ (profile.paramDefaults[first + k], 0.5f);
        }
}

TEST_F (ProfileFixture, OnlyBandMuteAndSoloAreMeta)
{
    // Each band's mute and solo sit at offsets 1 and 2 of its 163-row block, giving 1, 2, then
    // 164, 165 and 327, 328; master mute at 490 is not meta.
    EXPECT_EQ (profile.metaParamIndices, juce::Array<int> ({ 1, 2, 164, 165, 327, 328 }));
}

TEST_F (ProfileFixture, AttackNamesDifferFromLowPassNames)
{
    // In each envelope unit, attack is the row right after low-pass (581/582 and 591/592), so
    // equal names here would mean one label used for both.
    EXPECT_NE (profile.paramNames[582], profile.paramNames[581]);
    EXPECT_NE (profile.paramNames[592], profile.paramNames[591]);
    EXPECT_TRUE (profile.paramNames[592].startsWith ("Env Unit2 "));
}

TEST_F (ProfileFixture, FillingAgainGivesTheSameTable)
{
    const auto ids = profile.paramIds;
    const auto defaults = profile.paramDefaults;
    // The extra id makes a fill that appended instead of starting over fail both checks, and the
    // meta count would then come to 12 instead of 6.
    profile.paramIds.add ("surplus");
    profile.makeMyParamProfiles();
    EXPECT_EQ (profile.paramIds, ids);
    EXPECT_EQ (profile.paramDefaults, defaults);
    EXPECT_EQ (profile.metaParamIndices.size(), 6);
}

namespace
{
using Rule = juce::String (*) (float, int);

struct TextCase
{
    const char* ruleName;
    Rule rule;
    std::array<const char*, 6> texts; // at 0, 0.25, 0.5, 0.501, 0.75, 1
};

// The 0.501 column shows the sign rule: just above the centre, a value that rounds to zero still
// gets a plus or a side, "+0dB" and "R : 0", while exactly 0.5 gives "0dB" and "C".
const TextCase textCases[] = {
    { "gainDb", kw::paramtext::gainDbText, { "-16dB", "-8dB", "0dB", "+0dB", "+8dB", "+16dB" } },
    { "positiveGainDb", kw::paramtext::positiveGainDbText, { "+0dB", "+4dB", "+8dB", "+8dB", "+12dB", "+16dB" } },
    { "widthPercent", kw::paramtext::widthPercentText, { "0%", "50%", "100%", "100%", "150%", "200%" } },
    { "pan", kw::paramtext::panText, { "L : 100", "L : 50", "C", "R : 0", "R : 50", "R : 100" } },
    { "percent", kw::paramtext::percentText, { "0%", "25%", "50%", "50%", "75%", "100%" } },
    { "bipolarPercent", kw::paramtext::bipolarPercentText, { "-100%", "-50%", "0%", "+0%", "+50%", "+100%" } },
    { "plainNumber", kw::paramtext::plainNumberText, { "0", "25", "50", "50", "75", "100" } },
    { "eqLowFreq", kw::paramtext::eqLowFreqText, { "25Hz", "52.8Hz", "111.8Hz", "112.1Hz", "236.4Hz", "500Hz" } },
    { "eqMidFreq", kw::paramtext::eqMidFreqText, { "220Hz", "491.9Hz", "1100Hz", "1103.5Hz", "2459.6Hz", "5500Hz" } },
    { "eqHighFreq", kw::paramtext::eqHighFreqText, { "1500Hz", "2710.8Hz", "4898.9Hz", "4910.5Hz", "8853.4Hz", "16000Hz" } },
    { "lfoUnitRate", kw::paramtext::lfoUnitRateText, { "0.01Hz", "0.066Hz", "0.447Hz", "0.45Hz", "2.99Hz", "20Hz" } },
    { "envAttack", kw::paramtext::envAttackText, { "10ms", "24ms", "53.8ms", "54ms", "116.8ms", "249.8ms" } },
};
} // namespace

TEST (ParamTextRules, ReferenceTexts)
{
    // Frequency centres are geometric means of the ends, √(25 × 500) ≈ 111.8 Hz and √(0.01 × 20) ≈
    // 0.447 Hz, and one decimal is kept without rounding up: 25 × 20^0.25 ≈ 52.87 shows as 52.8Hz.
    const float values[] = { 0.0f, 0.25f, 0.5f, 0.501f, 0.75f, 1.0f };
    // The second argument is 0 here, yet the centre texts match what the profile rows give with 8,
    // for example 0dB, C, 111.8Hz and 53.8ms.
    for (const auto& c : textCases)
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ (c.rule (values[i], 0), c.texts[i]) << c.ruleName << " at " << values[i];
}

TEST (ParamTextRules, EmptyTextIgnoresTheValue)
{
    // 22 lies outside 0 to 1, as a choice row's plain value can; emptyText returns nothing for it
    // all the same.
    for (float v : { 0.0f, 0.5f, 1.0f, 22.0f })
        EXPECT_TRUE (kw::paramtext::emptyText (v, 8).isEmpty());
}

TEST (ParamTextRules, NumberFormatHasSixSignificantDigitsAndNoTrailingZeros)
{
    // num keeps six significant digits and switches to exponent form beyond them: 1234567 becomes
    // 1.23457e+06, while 16000 and 1065.1 stay plain with no padding zeros.
    const std::pair<double, const char*> cases[] = {
        { 0.0, "0" }, { -16.0, "-16" }, { 3.2, "3.2" }, { 0.447, "0.447" }, { 1065.1, "1065.1" }, { 16000.0, "16000" },
        { 1234567.0, "1.23457e+06" },
    };
    for (const auto& [x, text] : cases)
        EXPECT_EQ (kw::paramtext::num (x), text);
}
