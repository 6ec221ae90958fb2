#include "LfoData.h"

#include "KwNumberedIds.h"

namespace
{
// Field order; the routing finds a field by the position of its ID.
constexpr const char* lfoParameterSuffixes[LfoData::numParameters] = {
    "_wave", "_rate", "_sync", "_ph", "_inv", "_offst", "_jit", "_squ", "_sat", "_wid", "_smth"
};
} // namespace

void LfoData::createParamMap (int index)
{
    // Every record copies its list.
    static const auto& lists = *new auto (makeNumberedIds<4> ("lfo_unit", lfoParameterSuffixes));

    if (juce::isPositiveAndBelow (index, (int) lists.size()))
        parameterIds = lists[(size_t) index].strings;
    else
        parameterIds.clearQuick();
}

bool LfoData::isContain (const juce::String& id, float x)
{
    return store (parameterIds.indexOf (id), x);
}

bool LfoData::store (int field, float x)
{
    switch (field)
    {
        // The choice never leaves 0..7; the clamp keeps a stray value from an undefined cast.
        case 0:  wave.store ((int) juce::jlimit (0.0f, 7.0f, x)); return true;
        case 1:  rate.store (x); return true;
        case 2:  sync.store (x > 0.0f); return true;
        case 3:  ph.store (x); return true;
        case 4:  inv.store (x > 0.0f); return true;
        case 5:  offst.store ((x - 0.5f) * 2.0f); return true;
        case 6:  jit.store (x); return true;
        case 7:  squ.store (x > 0.0f); return true;
        case 8:  sat.store (x > 0.0f); return true;
        case 9:  wid.store (x); return true;
        case 10: smth.store (x); return true;
        default: return false;
    }
}
