/*
 * Routes parameter changes of an envelope follower into this record's atomic fields.
 * `createParamMap` copies the follower's ID list from a table built once. `isContain` finds an
 * ID's position in that list, and `store` writes the value into the matching field. Positions 8
 * and 9 are stored as switches.
 */
#include "EnvData.h"

#include "KwNumberedIds.h"

namespace
{
constexpr const char* envParameterSuffixes[EnvData::numParameters] = {
    "_hp", "_lp", "_atk", "_rel", "_gain", "_smth", "_amp", "_delay", "_inv", "_sc"
};
} // namespace

void EnvData::createParamMap (int index)
{
    // Every record copies its list.
    static const auto& lists = *new auto (makeNumberedIds<2> ("env_unit", envParameterSuffixes));

    // An index out of range leaves the list empty, so `isContain` then matches no ID.
    if (juce::isPositiveAndBelow (index, (int) lists.size()))
        ids = lists[(size_t) index];
    else
        ids.clearQuick();
}

bool EnvData::isContain (const juce::String& id, float value)
{
    // An unknown ID gives -1 from `indexOf`, which falls to store's default case and returns
    // false.
    return store (ids.indexOf (id), value);
}

bool EnvData::store (int position, float value)
{
    switch (position)
    {
        case 0:  hp.store (value); return true;
        case 1:  lp.store (value); return true;
        case 2:  atk.store (value); return true;
        case 3:  rel.store (value); return true;
        case 4:  gain.store (value); return true;
        case 5:  smth.store (value); return true;
        case 6:  amp.store (value); return true;
        case 7:  delay.store (value); return true;
        // Only values strictly above 0 turn the switch on; 0 and negative values turn it off.
        case 8:  inv.store (value > 0.0f); return true;
        case 9:  sc.store (value > 0.0f); return true;
        default: return false;
    }
}
