/*
 * Routes parameter values into one unit's ten modulation slots. A table of slot IDs, built once
 * per process, gives each ID a record and a position. createParamMap picks this unit's record, and
 * isContain accepts only that record's IDs. setValue turns a value into a depth or a source,
 * recomputes the slot's active flag, then moves the change counter.
 */
#include "ModDepData.h"

#include "dsp/KwProcBase.h"
#include "params/VuVOZIR2_ParamProfile.h"

#include <array>
#include <cmath>
#include <unordered_map>

// A unit's record is read slot by slot by the modulation renderer of the node interface.
static_assert (ModDepData::numControls == KwProcBase::numModControls);

ModDepData::ModDepData()
{
    for (int slot = 0; slot < numSlots; ++slot)
    {
        depth[slot].store (0.0f);
        source[slot].store (0);
        active[slot].store (false);
    }
}

ModDepData::~ModDepData() = default;

namespace
{
struct SlotIds
{
    SlotIds()
    {
        for (int r = 0; r < ModDepData::numRecords; ++r)
        {
            const auto band = r / 5;
            // Records 0 to 14 are band * 5 + unit; record 15 falls in band 3, which is passed unit
            // 0.
            const auto prefix = VuVOZIR2_ParamProfile::unitPrefix (band, band >= 3 ? 0 : r % 5);

            for (const auto* kind : { "moddep", "modsrc" })
                for (int control = 1; control <= ModDepData::numControls; ++control)
                    for (int slot = 1; slot <= 2; ++slot)
                        lists[(size_t) r].add (prefix + kind + juce::String (control) + juce::String (slot));

            // Key is r * numIds + position, e.g. record 2, position 11 (second source slot of knob
            // 1) gives 51.
            for (int position = 0; position < ModDepData::numIds; ++position)
                positions.emplace (lists[(size_t) r].getReference (position), r * ModDepData::numIds + position);
        }
    }

    std::array<juce::Array<juce::String>, ModDepData::numRecords> lists;
    std::unordered_map<juce::String, int> positions;
};

const SlotIds& slotIds()
{
    // Allocated on first call and never deleted, so it stays valid until the process ends.
    static const auto& ids = *new SlotIds();
    return ids;
}
} // namespace

void ModDepData::createParamMap (int band, int unit)
{
    // A rejected band or unit leaves record at -1, so isContain then refuses every ID.
    if (band < 0 || (band < 3 && ! juce::isPositiveAndBelow (unit, 5)))
    {
        record = -1;
        paramIds.clearQuick();
        return;
    }

    // Any band from 3 up maps to the master record 15, whatever the unit.
    record = band >= 3 ? numRecords - 1 : band * 5 + unit;
    paramIds = slotIds().lists[(size_t) record];
}

int ModDepData::findId (const juce::String& id)
{
    const auto& positions = slotIds().positions;
    const auto found = positions.find (id);
    return found != positions.end() ? found->second : -1;
}

float ModDepData::depthFromKnob (float plainValue) noexcept
{
    if (! std::isfinite (plainValue))
        return 0.0f;

    // Plain 0.75 gives d = 0.5 and about 0.203; plain 0.25 gives about -0.203.
    const auto d = (juce::jlimit (0.0f, 1.0f, plainValue) - 0.5f) * 2.0f;
    const auto magnitude = std::pow (std::abs (d), 2.3f);
    return d < 0.0f ? -magnitude : magnitude;
}

bool ModDepData::isContain (const juce::String& id, float plainValue)
{
    const auto found = findId (id);

    // found / numIds is the record the ID belongs to; another unit's ID is refused.
    if (record < 0 || found < 0 || found / numIds != record)
        return false;

    setValue (found % numIds, plainValue);
    return true;
}

void ModDepData::setValue (int position, float plainValue)
{
    if (! juce::isPositiveAndBelow (position, numIds))
        return;

    // Positions 0 to 9 are depths and 10 to 19 sources, both mapping onto slots 0 to 9.
    const auto slot = position % numSlots;

    if (position < numSlots)
    {
        depth[slot].exchange (depthFromKnob (plainValue));
    }
    else
    {
        // Truncation toward zero; anything unusable counts as no source.
        const auto value = std::isfinite (plainValue) ? plainValue : 0.0f;
        // E.g. 3.7 becomes source 3 and -0.5 becomes 0.
        source[slot].exchange ((int) juce::jlimit (-1.0f, 1000.0f, value));
    }

    updateActive (slot);
    changes.fetch_add (1, std::memory_order_release);
}

void ModDepData::updateActive (int slot) noexcept
{
    // A slot stays inactive while its depth is 0 or its source is 0 or -1.
    active[slot].exchange (depth[slot].load() != 0.0f && source[slot].load() > 0);
}
