/*
 * Builds parameter ID strings by appending a control name and 1-based numbers to the unit prefix
 * from VuVOZIR2_ParamProfile. It also works out the unit order after a reorder drop.
 */
#include "FxUnitParameterIds.h"

#include "params/VuVOZIR2_ParamProfile.h"

#include <algorithm>
#include <vector>

namespace kw::fxunitid
{
namespace
{
// Crossover codes number the slot from unit and ignore knob and slot: band 98 with unit 0 gives
// "xover_lowmid_moddep1". Otherwise knob 4 with slot 1 appends "moddep52" to the unit prefix.
juce::String slotId (const char* control, int band, int unit, int knob, int slot)
{
    if (band == lowMidCrossover)
        return juce::String ("xover_lowmid_") + control + juce::String (unit + 1);
    if (band == midHighCrossover)
        return juce::String ("xover_midhigh_") + control + juce::String (unit + 1);
    return unitPrefix (band, unit) + control + juce::String (knob + 1) + juce::String (slot + 1);
}
} // namespace

juce::String unitPrefix (int band, int unit)
{
    return VuVOZIR2_ParamProfile::unitPrefix (band, unit);
}

juce::String knobId (int band, int unit, int knob)
{
    return unitPrefix (band, unit) + "knob" + juce::String (knob + 1);
}

juce::String buttonId (int band, int unit, int button)
{
    return unitPrefix (band, unit) + "button" + juce::String (button + 1);
}

juce::String mixId (int band, int unit)
{
    return unitPrefix (band, unit) + "slider";
}

juce::String typeId (int band, int unit)
{
    return unitPrefix (band, unit) + "fxtype";
}

juce::String powerId (int band, int unit)
{
    return unitPrefix (band, unit) + "onoff";
}

juce::String depthId (int band, int unit, int control, int slot)
{
    return slotId ("moddep", band, unit, control, slot);
}

juce::String sourceId (int band, int unit, int control, int slot)
{
    return slotId ("modsrc", band, unit, control, slot);
}

std::array<int, 5> reorderedUnits (const std::array<int, 5>& order, int dragged, int target)
{
    std::vector<int> entries (order.begin(), order.end());
    // The target's place is taken before the dragged unit is removed. With 0,1,2,3,4, dragging 1
    // onto 3 finds place 3, leaves 0,2,3,4 and inserts to give 0,2,3,1,4. Dragging 3 onto 1 gives
    // 0,3,1,2,4.
    const auto position = (size_t) std::distance (entries.begin(), std::find (entries.begin(), entries.end(), target));
    entries.erase (std::remove (entries.begin(), entries.end(), dragged), entries.end());
    // A target missing from the order yields place 5, which puts the dragged unit last.
    if (position < entries.size())
        entries.insert (entries.begin() + (std::ptrdiff_t) position, dragged);
    else
        entries.push_back (dragged);

    // Only a permutation leaves here: anything else keeps the order it was given.
    std::array<int, 5> result {};
    if (entries.size() != result.size())
        return order;
    std::copy (entries.begin(), entries.end(), result.begin());
    return result;
}
} // namespace kw::fxunitid
