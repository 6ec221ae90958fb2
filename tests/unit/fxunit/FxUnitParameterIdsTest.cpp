/*
 * Checks the parameter ID builders against fixed strings and against the full ID list the
 * parameter profile builds, so a composed ID that names no real parameter fails. Band codes 0 to 3
 * give low, mid, high and master_fx, and 98 and 99 give the two crossovers. Unit, control and slot
 * are zero-based and appear one-based. The second test checks reorderedUnits, which moves a
 * dragged unit into a target's place.
 */
#include "fxunit/FxUnitParameterIds.h"
#include "params/VuVOZIR2_ParamProfile.h"

#include <gtest/gtest.h>

namespace
{
using namespace kw::fxunitid;

TEST (FxUnitParameterIds, EveryBandCodeComposesIdsThatExistInTheParameterTable)
{
    struct Case
    {
        int band, unit, control, slot;
        const char* depth;
        const char* source;
    };
    // For example, {2, 2, 2, 1} gives high, unit3, control 3, slot 2, so high_unit3_moddep32.
    // Master drops the unit number, and the crossovers keep only the slot digit.
    const Case cases[] = {
        { 0, 0, 0, 0, "low_unit1_moddep11", "low_unit1_modsrc11" },
        { 1, 4, 0, 0, "mid_unit5_moddep11", "mid_unit5_modsrc11" },
        { 2, 2, 2, 1, "high_unit3_moddep32", "high_unit3_modsrc32" },
        { 2, 2, 4, 1, "high_unit3_moddep52", "high_unit3_modsrc52" },
        { 3, 2, 4, 1, "master_fx_moddep52", "master_fx_modsrc52" },
        { 98, 0, 0, 0, "xover_lowmid_moddep1", "xover_lowmid_modsrc1" },
        { 99, 1, 3, 1, "xover_midhigh_moddep2", "xover_midhigh_modsrc2" },
    };
    VuVOZIR2_ParamProfile profile;
    // Fills paramIds; until it is called, the list the test searches is not built.
    profile.makeMyParamProfiles();
    juce::StringArray known;
    for (const auto& id : profile.paramIds)
        known.add (id);

    for (const auto& c : cases)
    {
        EXPECT_EQ (depthId (c.band, c.unit, c.control, c.slot), c.depth);
        EXPECT_EQ (sourceId (c.band, c.unit, c.control, c.slot), c.source);
        EXPECT_TRUE (known.contains (c.depth)) << c.depth;
        EXPECT_TRUE (known.contains (c.source)) << c.source;
    }

    const std::pair<juce::String, const char*> controls[] = {
        { knobId (2, 2, 1), "high_unit3_knob2" }, { knobId (3, 4, 2), "master_fx_knob3" },
        { buttonId (0, 0, 3), "low_unit1_button4" }, { mixId (2, 2), "high_unit3_slider" },
        { mixId (3, 0), "master_fx_slider" },     { typeId (1, 1), "mid_unit2_fxtype" },
        { powerId (3, 0), "master_fx_onoff" },
    };
    for (const auto& [id, expected] : controls)
    {
        EXPECT_EQ (id, expected);
        EXPECT_TRUE (known.contains (id)) << id;
    }
}

TEST (FxUnitParameterIds, TheDraggedUnitTakesTheTargetsPlace)
{
    struct Case
    {
        std::array<int, 5> order;
        int dragged, target;
        std::array<int, 5> expected;
    };
    // The dragged unit is removed and lands at the index the target held. For example, {0,1,2,3,4}
    // with 3 onto 1: without 3 it is {0,1,2,4}, and 3 goes to index 1, giving {0,3,1,2,4}.
    const Case cases[] = {
        { { 0, 1, 2, 3, 4 }, 3, 1, { 0, 3, 1, 2, 4 } },
        { { 0, 1, 2, 3, 4 }, 0, 2, { 1, 2, 0, 3, 4 } },
        { { 0, 1, 2, 3, 4 }, 4, 0, { 4, 0, 1, 2, 3 } },
        { { 0, 1, 2, 3, 4 }, 0, 4, { 1, 2, 3, 4, 0 } },
        { { 4, 3, 2, 1, 0 }, 0, 4, { 0, 4, 3, 2, 1 } },
        // Not a unit of the order: nothing moves.
        { { 0, 1, 2, 3, 4 }, 7, 1, { 0, 1, 2, 3, 4 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (reorderedUnits (c.order, c.dragged, c.target), c.expected) << c.dragged << " onto " << c.target;
}
} // namespace
