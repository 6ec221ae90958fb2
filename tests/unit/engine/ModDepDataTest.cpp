/*
 * Tests ModDepData, one record per effect unit with ten modulation slots, each holding a depth and
 * a source. createParamMap(band, unit) builds the record's twenty ids. isContain routes a value to
 * a slot's depth, shaped by depthFromKnob, or to its source, truncated. It also updates the slot's
 * active flag and moves a change count on. The tests check the ids against the parameter profile,
 * the depth law, routing across all sixteen records, the active flag, truncation and the change
 * count.
 */
#include "engine/ModDepData.h"
#include "params/VuVOZIR2_ParamProfile.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
// The sixteen records as the processor builds them: five per band, then the master unit.
struct AllRecords
{
    AllRecords()
    {
        // Bands 0..2 with units 0..4 fill records 0..14, in order band * 5 + unit.
        for (int band = 0; band < 3; ++band)
            for (int unit = 0; unit < 5; ++unit)
                records[(size_t) (band * 5 + unit)].createParamMap (band, unit);

        // Band 3, unit 0 is the master unit, the sixteenth record.
        records[15].createParamMap (3, 0);
    }

    std::array<ModDepData, 16> records;
};
} // namespace

TEST (ModDepData, IdsAreTheUnitsModulationParametersOfTheTable)
{
    VuVOZIR2_ParamProfile profile;
    profile.makeMyParamProfiles();
    AllRecords all;

    for (const auto& record : all.records)
    {
        // There are ten depth ids followed by ten source ids.
        ASSERT_EQ (record.paramIds.size(), 20);

        for (const auto& id : record.paramIds)
            EXPECT_TRUE (profile.paramIds.contains (id)) << id;
    }

    EXPECT_EQ (all.records[0].paramIds[0], "low_unit1_moddep11");
    EXPECT_EQ (all.records[0].paramIds[9], "low_unit1_moddep52");
    EXPECT_EQ (all.records[0].paramIds[10], "low_unit1_modsrc11");
    EXPECT_EQ (all.records[14].paramIds[19], "high_unit5_modsrc52");
    EXPECT_EQ (all.records[15].paramIds[19], "master_fx_modsrc52");
}

TEST (ModDepData, DepthLawIsSignedPowerOfTheKnobDeflection)
{
    struct Case { float knob, depth; };
    // The cases fit a deflection of 2 * knob - 1 raised to the power 2.3 with its sign kept. For
    // example, 0.75 gives 0.5^2.3 ≈ 0.2031, and 0.6 gives 0.2^2.3 ≈ 0.0247.
    const Case cases[] = { { 0.0f, -1.0f }, { 1.0f, 1.0f }, { 0.5f, 0.0f }, { 0.25f, -0.2031f },
                           { 0.75f, 0.2031f }, { 0.9f, 0.5986f }, { 0.6f, 0.0247f } };

    for (const auto& c : cases)
        EXPECT_NEAR (ModDepData::depthFromKnob (c.knob), c.depth, 1.0e-4f) << c.knob;
}

TEST (ModDepData, EachIdReachesOnlyItsOwnRecordAndSlot)
{
    AllRecords all;

    struct Case { const char* id; float value; int record; int slot; bool isSource; };
    // Slots run 11, 12, 21, 22, ..., 52 in that order, so 52 is slot 9, 42 is slot 7 and 31 is
    // slot 4.
    const Case cases[] = { { "master_fx_modsrc52", 3.0f, 15, 9, true },
                           { "low_unit1_moddep11", 1.0f, 0, 0, false },
                           { "mid_unit3_moddep42", 0.0f, 7, 7, false },
                           { "high_unit5_modsrc31", 10.0f, 14, 4, true } };

    for (const auto& c : cases)
    {
        for (size_t r = 0; r < all.records.size(); ++r)
            EXPECT_EQ (all.records[r].isContain (c.id, c.value), (int) r == c.record) << c.id << " record " << r;

        const auto& record = all.records[(size_t) c.record];

        if (c.isSource)
            EXPECT_EQ (record.source[c.slot].load(), (int) c.value) << c.id;
        else
            EXPECT_FLOAT_EQ (record.depth[c.slot].load(), ModDepData::depthFromKnob (c.value)) << c.id;
    }

    for (auto& record : all.records)
    {
        // Crossover ids belong to no unit record.
        EXPECT_FALSE (record.isContain ("xover_midhigh_moddep2", 1.0f));
        EXPECT_FALSE (record.isContain ("xover_lowmid_moddep11", 1.0f));
    }
}

TEST (ModDepData, SlotIsActiveOnlyWithBothADepthAndASource)
{
    ModDepData record;
    record.createParamMap (1, 2);
    const juce::String prefix = "mid_unit3_";

    record.isContain (prefix + "modsrc21", 4.0f);
    // A slot is active only when its depth is non-zero, and a knob at 0.5 gives a depth of 0.
    EXPECT_FALSE (record.active[2].load()); // the depth knob sits at its centre
    record.isContain (prefix + "moddep21", 0.8f);
    EXPECT_TRUE (record.active[2].load());
    record.isContain (prefix + "moddep21", 0.5f);
    EXPECT_FALSE (record.active[2].load());
    record.isContain (prefix + "moddep21", 0.1f);
    EXPECT_TRUE (record.active[2].load());
    // A source of 0 deactivates the slot even though a depth is set.
    record.isContain (prefix + "modsrc21", 0.0f);
    EXPECT_FALSE (record.active[2].load());
    // The neighbouring slot was never written, so it stays inactive.
    EXPECT_FALSE (record.active[3].load());
}

TEST (ModDepData, SourceValuesAreTruncated)
{
    struct Case { float value; int source; };
    // Source values are truncated toward zero, so 2.7 gives 2 and 0.9 gives 0.
    const Case cases[] = { { 10.0f, 10 }, { 2.7f, 2 }, { 0.9f, 0 }, { 1.0f, 1 } };
    ModDepData record;
    record.createParamMap (0, 0);

    for (const auto& c : cases)
    {
        record.isContain ("low_unit1_modsrc11", c.value);
        EXPECT_EQ (record.source[0].load(), c.source) << c.value;
    }
}

// The audio thread keeps the slots it read for as long as the change count stands still, so
// every write, whatever it changes, must move it on; IDs of other records must not.
TEST (ModDepData, EveryWriteMovesTheChangeCountOn)
{
    ModDepData record;
    record.createParamMap (2, 4);
    // The last id repeats the previous write with the same value; even that must move the count
    // on.
    const juce::String ids[] = { "high_unit5_modsrc11", "high_unit5_moddep11", "high_unit5_moddep52",
                                 "high_unit5_modsrc52", "high_unit5_modsrc52" };

    for (const auto& id : ids)
    {
        const auto before = record.changes.load();
        EXPECT_TRUE (record.isContain (id, 3.0f));
        EXPECT_NE (record.changes.load(), before) << id;
    }

    const auto before = record.changes.load();
    // A unit4 id belongs to another record, so it is rejected and leaves the count untouched.
    EXPECT_FALSE (record.isContain ("high_unit4_modsrc11", 3.0f));
    EXPECT_EQ (record.changes.load(), before);
}
