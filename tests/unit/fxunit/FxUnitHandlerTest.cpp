/*
 * Checks the per-type effect table against one hand-written row per type: menu text, group, knob
 * and switch captions, defaults, pop-up flags, value-to-text rules and category colour. rowCases
 * is indexed by type number. The static_assert ties its length to numTypes, so a new type does not
 * compile until it has a row. The table is reached only through juce::SharedResourcePointer, and
 * the last test checks that holders share one instance while any of them is alive. Static lookups
 * are also checked with out-of-range types.
 */
#include "fxunit/FxUnitHandler.h"

#include <gtest/gtest.h>

namespace
{
using namespace kw::fxtext;

// One expected table row. Captions are packed into strings so that each type fits on two lines of
// the array.
struct RowCase
{
    const char* menu;
    const char* group;
    const char* knobs;   // four captions joined by '|'
    const char* buttons; // four captions joined by '|'
    // The expected default of each of the five columns the table holds for a type; the last entry
    // is the mix column.
    float defaults[5];
    // Digits '1' to '4' name knobs whose pop-up flag is set. "12" means knobs 1 and 2, and ""
    // means none.
    const char* popups; // knob numbers with a default pop-up
    // Expected valueToText entry for each knob.
    Rule rules[4];
    // Row 0 is the empty slot, all dashes, with colour -1.
    int colour; // theme index of the category, -1 for none
};

// 23 rows, type 0 to 22, in type order; the row's position is the type number the test looks up.
const RowCase rowCases[] = {
    { "------------", "", "----|----|----|----", "----|----|----|----", { 0, 0, 0, 0, 0.5f }, "",
      { emptySlotText, emptySlotText, emptySlotText, emptySlotText }, -1 },
    { "Simple Delay", "Delay", "Time|L-R Offst|FBK|Cutoff", "Sync|----|XFB|LP/HP", { 0.5f, 0.5f, 0.5f, 1, 0.5f }, "1",
      { emptySlotText, offsetPercentText, plainScaleText, plainScaleText }, 7 },
    { "PingPong Delay", "Delay", "Ping|Pong|FBK|Cutoff", "Sync|Sync|----|LP/HP", { 0.5f, 0.5f, 0.5f, 1, 0.5f }, "12",
      { emptySlotText, emptySlotText, plainScaleText, plainScaleText }, 7 },
    { "Reverse Delay", "Delay", "Time|L-R Offst|FBK|Cutoff", "Sync|----|XFB|LP/HP", { 0.5f, 0.5f, 0.5f, 1, 0.5f }, "1",
      { emptySlotText, offsetPercentText, plainScaleText, plainScaleText }, 7 },
    { "M-Tap Delay", "Delay", "Time|Spread|FBK|Cutoff", "Sync|Width|----|LP/HP", { 0.5f, 0.5f, 0.5f, 1, 0.5f }, "1",
      { emptySlotText, bipolarPercentText, plainScaleText, plainScaleText }, 7 },
    { "Haas", "Delay", "L-Delay|R-Delay|HaasGain|----", "----|----|----|----", { 0, 0, 0, 0, 1 }, "",
      { haasDelayText, haasDelayText, gainDbText, emptySlotText }, 7 },
    { "SVF", "Filter", "Type|Cutoff|Reso|----", "----|----|----|----", { 0, 1, 0, 0, 1 }, "",
      { emptySlotText, plainScaleText, plainScaleText, emptySlotText }, 8 },
    { "HP/LP", "Filter", "HP|LP|Gain|----", "----|----|----|----", { 0, 1, 0, 0, 1 }, "",
      { plainScaleText, plainScaleText, gainDbText, emptySlotText }, 8 },
    { "Formant", "Filter", "Vowel|Smooth|Char|Gain", "----|----|----|----", { 0, 0, 0, 0, 1 }, "1",
      { vowelText, percentText, speakerText, gainDbText }, 8 },
    { "Comb", "Filter", "Delay1|Delay2|FB|Tone", "----|----|XFB|----", { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f }, "",
      { combDelayText, combDelayText, plainScaleText, plainScaleText }, 8 },
    { "Chorus", "ModFx", "Rate|Depth|HP|LP", "----|Width|----|----", { 0.5f, 0.5f, 0, 1, 0.5f }, "",
      { chorusRateText, percentText, plainScaleText, plainScaleText }, 9 },
    { "Flanger", "ModFx", "Rate|Depth|FBK|Delay", "----|Width|+/-|----", { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f }, "",
      { flangerRateText, percentText, plainScaleText, emptySlotText }, 9 },
    { "Phaser", "ModFx", "Rate|Depth|FBK|Cutoff", "----|Width|----|LP/HP", { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f }, "",
      { phaserRateText, percentText, plainScaleText, plainScaleText }, 9 },
    { "Tremolo/Pan", "ModFx", "Rate|Width|HP|LP", "Sync|Sin/Tri|----|----", { 0.5f, 0, 0, 1, 1 }, "1",
      { lfoRateText, percentText, plainScaleText, plainScaleText }, 9 },
    { "Pitch Shifter", "Shifter", "L-Shift|R-Shift|Gain|----", "Detune|Detune|----|----", { 0.5f, 0.5f, 0, 0, 1 }, "",
      { pitchShiftText, pitchShiftText, gainDbText, emptySlotText }, 10 },
    { "Freq Shifter", "Shifter", "F-Shift|NSB|Gain|----", "----|----|----|----", { 0.5f, 0, 0, 0, 1 }, "",
      { freqShiftText, plainScaleText, gainDbText, emptySlotText }, 10 },
    { "Lofi", "Nonlinear", "BitDep|SampRate|HP|LP", "1/2|----|----|----", { 1, 1, 0, 1, 1 }, "",
      { bitDepthText, plainScaleText, plainScaleText, plainScaleText }, 11 },
    { "Overdrive", "Nonlinear", "Drive|HP|LP|Level", "----|----|----|----", { 0, 0, 1, 1, 1 }, "",
      { plainScaleText, plainScaleText, plainScaleText, plainScaleText }, 11 },
    { "Clipper", "Nonlinear", "Gain|HP|LP|Level", "----|----|----|----", { 0, 0, 1, 1, 1 }, "",
      { plainScaleText, plainScaleText, plainScaleText, plainScaleText }, 11 },
    { "Compressor", "Dynamics", "Thresh|Attack|Release|Gain", "4/1/8/1|----|----|----", { 1, 0.5f, 0.5f, 0, 1 }, "",
      { thresholdDbText, compAttackText, compReleaseText, gainDbText }, 12 },
    { "Gate", "Dynamics", "Thresh|Attack|Release|Gain", "----|----|----|----", { 0, 0.5f, 0.5f, 0, 1 }, "",
      { thresholdDbText, gateAttackText, gateReleaseText, gainDbText }, 12 },
    { "EnvShaper", "Dynamics", "Attack |Sustain |Gain|----", "----|----|----|----", { 0.5f, 0.5f, 0, 0, 1 }, "",
      { bipolarPercentText, bipolarPercentText, gainDbText, emptySlotText }, 12 },
    { "Reverb", "Reverb", "Pre|Decay|HiDamp|Gain", "----|----|----|----", { 0, 0.5f, 0.5f, 0, 0.5f }, "",
      { preDelayText, plainScaleText, plainScaleText, gainDbText }, 13 },
};

// A row count that differs from the type count stops the build instead of failing at run time.
static_assert (std::size (rowCases) == FxUnitHandler::numTypes);

TEST (FxUnitHandler, EveryTypeRowHoldsItsCaptionsDefaultsPopupsAndRules)
{
    // Holding the pointer creates the shared table, or reuses it if it already exists.
    juce::SharedResourcePointer<FxUnitHandler> table;
    for (int t = 0; t < FxUnitHandler::numTypes; ++t)
    {
        SCOPED_TRACE (t);
        const auto& c = rowCases[t];
        EXPECT_STREQ (FxUnitHandler::menuText (t), c.menu);
        EXPECT_STREQ (FxUnitHandler::groupName (FxUnitHandler::menuGroup (t)), c.group);
        EXPECT_EQ (FxUnitHandler::categoryThemeIndex (t), c.colour);
        // Splits "a|b|c|d" into four captions; the empty quote set means no quoting.
        const auto knobs = juce::StringArray::fromTokens (c.knobs, "|", "");
        const auto buttons = juce::StringArray::fromTokens (c.buttons, "|", "");
        const juce::String popups (c.popups);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ (table->knobNames[(size_t) t][(size_t) k], knobs[k]) << "knob " << k + 1;
            EXPECT_EQ (table->buttonNames[(size_t) t][(size_t) k], buttons[k]) << "switch " << k + 1;
            // Knob k has a pop-up exactly when its digit '1' + k appears in the row's string.
            EXPECT_EQ (table->popupFlags[(size_t) t][(size_t) k], popups.containsChar ('1' + k)) << "knob " << k + 1;
            EXPECT_EQ (table->valueToText[(size_t) t][(size_t) k], c.rules[k]) << "knob " << k + 1;
        }
        for (int column = 0; column < 5; ++column)
            EXPECT_EQ (table->defaultValues[(size_t) t][(size_t) column], c.defaults[column]) << "column " << column;
        // The mix column never has a pop-up, for any type.
        EXPECT_FALSE (table->popupFlags[(size_t) t][FxUnitHandler::mixColumn]);
    }
}

// delayText and lfoText pick the free-time or tempo-synced rule from the sync switch. Type 23 is
// the first past the 23 rows, so it is out of range just as -1 and 99 are.
TEST (FxUnitHandler, SyncPairsAndOutOfRangeTypes)
{
    juce::SharedResourcePointer<FxUnitHandler> table;
    EXPECT_EQ (table->delayText (false), delayTimeText);
    EXPECT_EQ (table->delayText (true), delaySyncText);
    EXPECT_EQ (table->lfoText (false), lfoRateText);
    EXPECT_EQ (table->lfoText (true), lfoSyncText);
    for (int bad : { -1, 23, 99 })
    {
        EXPECT_EQ (FxUnitHandler::categoryThemeIndex (bad), -1);
        EXPECT_STREQ (FxUnitHandler::menuText (bad), "");
    }
}

TEST (FxUnitHandler, AllHoldersShareOneTableThatOutlivesAnyOneOfThem)
{
    // Held through unique_ptr, so this holder can be released partway through.
    auto first = std::make_unique<juce::SharedResourcePointer<FxUnitHandler>>();
    const FxUnitHandler* instance = &first->get();
    juce::SharedResourcePointer<FxUnitHandler> second;
    EXPECT_EQ (&second.get(), instance);
    // second still holds the table, so third must get the same instance that first had.
    first.reset();
    juce::SharedResourcePointer<FxUnitHandler> third;
    EXPECT_EQ (&third.get(), instance);
}
} // namespace
