/*
 * Checks the text rules that turn a knob position p into the string an effect unit shows. A table
 * of rule, position and expected text is run through one loop. A second test pins expLaw to its
 * approximate exponential, and a third sweeps the two note-list rules across 10001 positions.
 * Positions outside 0 to 1 show two behaviours: the vowel and speaker rules clamp to their end
 * entries, while the two sync lists give empty text.
 */
#include "fxunit/FxUnitValueText.h"

#include <gtest/gtest.h>

namespace
{
using namespace kw::fxtext;

// One row of the table, compared as whole strings, so sign, spacing, decimals and unit suffix all
// count.
struct TextCase
{
    // Used only in the failure message; text is what is actually called.
    const char* rule;
    // Called with p; its result must equal expected once both are juce::String.
    Rule text;
    // Mostly 0, 0.5 and 1, with a few rows just beside a turning point or outside 0 to 1. The rows
    // beside 0.5 show the number is floored while the sign follows the exact value: bipolarPercent
    // at 0.4999 is about -0.02% and shows -1%, while at 0.5001 it is about +0.02% and shows +0%.
    float p;
    // The empty string marks a position a list rule refuses, as delaySync does at 1.1 and -0.1 and
    // lfoSync at 1.1.
    const char* expected;
};

// Each rule at both ends and the middle, then the positions where a sign, a floor or a list
// index turns over.
const TextCase textCases[] = {
    { "emptySlot", emptySlotText, 0.0f, "----" },
    { "emptySlot", emptySlotText, 0.5f, "----" },
    { "emptySlot", emptySlotText, 1.0f, "----" },
    { "plainScale", plainScaleText, 0.0f, "0" },
    { "plainScale", plainScaleText, 0.5f, "50" },
    { "plainScale", plainScaleText, 1.0f, "100" },
    { "percent", percentText, 0.0f, "0%" },
    { "percent", percentText, 0.5f, "50%" },
    { "percent", percentText, 1.0f, "100%" },
    { "bipolarPercent", bipolarPercentText, 0.0f, "-100%" },
    { "bipolarPercent", bipolarPercentText, 0.5f, "0%" },
    { "bipolarPercent", bipolarPercentText, 1.0f, "+100%" },
    { "bipolarPercent", bipolarPercentText, 0.5001f, "+0%" },
    { "bipolarPercent", bipolarPercentText, 0.4999f, "-1%" },
    { "offsetPercent", offsetPercentText, 0.0f, "-30%" },
    { "offsetPercent", offsetPercentText, 0.5f, "0%" },
    { "offsetPercent", offsetPercentText, 1.0f, "+30%" },
    { "gainDb", gainDbText, 0.0f, "+0dB" },
    { "gainDb", gainDbText, 0.5f, "+6dB" },
    { "gainDb", gainDbText, 1.0f, "+12dB" },
    { "thresholdDb", thresholdDbText, 0.0f, "-60dB" },
    { "thresholdDb", thresholdDbText, 0.5f, "-19.4dB" },
    { "thresholdDb", thresholdDbText, 1.0f, "6dB" },
    { "combDelay", combDelayText, 0.0f, "10ms" },
    { "combDelay", combDelayText, 0.5f, "17.5ms" },
    { "combDelay", combDelayText, 1.0f, "25ms" },
    { "haasDelay", haasDelayText, 0.0f, "0ms" },
    { "haasDelay", haasDelayText, 0.5f, "20ms" },
    { "haasDelay", haasDelayText, 1.0f, "40ms" },
    { "compAttack", compAttackText, 0.0f, "0.5ms" },
    { "compAttack", compAttackText, 0.5f, "18.6ms" },
    { "compAttack", compAttackText, 1.0f, "99.8ms" },
    { "compRelease", compReleaseText, 0.0f, "8ms" },
    { "compRelease", compReleaseText, 0.5f, "189.2ms" },
    { "compRelease", compReleaseText, 1.0f, "998.9ms" },
    { "gateAttack", gateAttackText, 0.0f, "0.5ms" },
    { "gateAttack", gateAttackText, 0.5f, "91.9ms" },
    { "gateAttack", gateAttackText, 1.0f, "500.2ms" },
    { "gateRelease", gateReleaseText, 0.0f, "15ms" },
    { "gateRelease", gateReleaseText, 0.5f, "286.7ms" },
    { "gateRelease", gateReleaseText, 1.0f, "1500.2ms" },
    { "preDelay", preDelayText, 0.0f, "0ms" },
    { "preDelay", preDelayText, 0.5f, "91.4ms" },
    { "preDelay", preDelayText, 1.0f, "500ms" },
    { "delayTime", delayTimeText, 0.0f, "30ms" },
    { "delayTime", delayTimeText, 0.5f, "207.4ms" },
    { "delayTime", delayTimeText, 1.0f, "999.8ms" },
    { "chorusRate", chorusRateText, 0.0f, "0.1Hz" },
    { "chorusRate", chorusRateText, 0.5f, "0.45Hz" },
    { "chorusRate", chorusRateText, 1.0f, "2.05Hz" },
    { "flangerRate", flangerRateText, 0.0f, "0.07Hz" },
    { "flangerRate", flangerRateText, 0.5f, "1.88Hz" },
    { "flangerRate", flangerRateText, 1.0f, "9.99Hz" },
    { "phaserRate", phaserRateText, 0.0f, "0.05Hz" },
    { "phaserRate", phaserRateText, 0.5f, "1.87Hz" },
    { "phaserRate", phaserRateText, 1.0f, "10Hz" },
    { "lfoRate", lfoRateText, 0.0f, "0.01Hz" },
    { "lfoRate", lfoRateText, 0.5f, "3.66Hz" },
    { "lfoRate", lfoRateText, 1.0f, "19.99Hz" },
    { "freqShift", freqShiftText, 0.0f, "-1000Hz" },
    { "freqShift", freqShiftText, 0.5f, "0Hz" },
    { "freqShift", freqShiftText, 1.0f, "+1000Hz" },
    { "freqShift", freqShiftText, 0.4999f, "-1Hz" },
    { "freqShift", freqShiftText, 0.999f, "+998Hz" },
    { "freqShift", freqShiftText, 0.75f, "+500Hz" },
    { "pitchShift", pitchShiftText, 0.0f, "-12 st" },
    { "pitchShift", pitchShiftText, 0.5f, "0 st" },
    { "pitchShift", pitchShiftText, 1.0f, "+12 st" },
    { "pitchShift", pitchShiftText, 0.4999f, "-0.1 st" },
    { "bitDepth", bitDepthText, 0.0f, "2bit" },
    { "bitDepth", bitDepthText, 0.5f, "5bit" },
    { "bitDepth", bitDepthText, 1.0f, "16bit" },
    { "bitDepth", bitDepthText, 0.999f, "15bit" },
    { "bitDepth", bitDepthText, 0.25f, "2bit" },
    { "vowel", vowelText, 0.0f, "A" },
    { "vowel", vowelText, 0.1f, "A" },
    { "vowel", vowelText, 0.5f, "e" },
    { "vowel", vowelText, 1.0f, "u" },
    { "vowel", vowelText, 1.5f, "u" },
    { "vowel", vowelText, -0.5f, "A" },
    { "speaker", speakerText, 0.0f, "Men" },
    { "speaker", speakerText, 0.5f, "Women" },
    { "speaker", speakerText, 1.0f, "Children" },
    { "speaker", speakerText, 2.0f, "Children" },
    { "delaySync", delaySyncText, 0.0f, "1/128" },
    { "delaySync", delaySyncText, 0.5f, "1/8T" },
    { "delaySync", delaySyncText, 1.0f, "1/1" },
    { "delaySync", delaySyncText, 0.5001f, "1/16D" },
    { "delaySync", delaySyncText, 0.1f, "1/128D" },
    { "delaySync", delaySyncText, 1.1f, "" },
    { "delaySync", delaySyncText, -0.1f, "" },
    { "lfoSync", lfoSyncText, 0.0f, "16/1" },
    { "lfoSync", lfoSyncText, 0.5f, "1/2T" },
    { "lfoSync", lfoSyncText, 1.0f, "1/64" },
    { "lfoSync", lfoSyncText, 0.15f, "4/1T" },
    { "lfoSync", lfoSyncText, 0.1f, "4/1" },
    { "lfoSync", lfoSyncText, 1.1f, "" },
};

// EXPECT rather than ASSERT, so every failing row is reported in one run, each tagged with its
// rule and p.
TEST (FxUnitValueText, EveryRuleGivesItsTextAtTheListedPositions)
{
    for (const auto& c : textCases)
        EXPECT_EQ (c.text (c.p), juce::String (c.expected)) << c.rule << " at p = " << c.p;
}

TEST (FxUnitValueText, ExpLawFollowsThePadeExponentialNotTheExactPower)
{
    // The bottom of the law is exact, with no offset from the approximation.
    EXPECT_EQ (expLaw (0.0f), 0.0f);
    // fexp(ln 20) comes out near 19.98, so the top of the law stays short of 1.
    EXPECT_NEAR (expLaw (1.0f), 0.99896f, 2e-5f);
    // Strictly below 1: the law's top never reaches the exact end value.
    EXPECT_LT (expLaw (1.0f), 1.0f);
}

// The two note lists, walked knob position by knob position: the delay list runs from the
// shortest note up as the knob rises, the LFO list from the longest bar count down; both end
// inside the list at p = 1 and visit every entry exactly once on the way.
TEST (FxUnitValueText, NoteListsAreVisitedInOrderAcrossTheKnob)
{
    // entries is how many distinct texts the list must give between p = 0 and p = 1.
    struct ListCase
    {
        Rule text;
        int entries;
    };
    // The delay list has 22 entries and the LFO list 27.
    for (const auto& list : { ListCase { delaySyncText, 22 }, ListCase { lfoSyncText, 27 } })
    {
        juce::StringArray seen;
        // 10001 evenly spaced positions; i = 10000 gives exactly 1.0, so both ends are included.
        for (int i = 0; i <= 10000; ++i)
        {
            const auto text = list.text ((float) i / 10000.0f);
            // No position from 0 to 1 may fall outside the list; the first empty text ends this
            // list's sweep.
            ASSERT_TRUE (text.isNotEmpty());
            // Keeps only changes, so seen holds one item per run of equal texts; an entry that
            // came back after another would be added a second time.
            if (seen.isEmpty() || seen[seen.size() - 1] != text)
                seen.add (text);
        }
        // Run count and distinct count both equal to entries means no entry is skipped or
        // repeated, and each forms one unbroken run.
        EXPECT_EQ (seen.size(), list.entries);
        juce::StringArray unique (seen);
        // false keeps the comparison case-sensitive, so texts differing only in case stay
        // distinct.
        unique.removeDuplicates (false);
        EXPECT_EQ (unique.size(), list.entries);
    }
}
} // namespace
