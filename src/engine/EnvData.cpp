#include "EnvData.h"

namespace
{
constexpr const char* envParameterSuffixes[EnvData::numParameters] = {
    "_hp", "_lp", "_atk", "_rel", "_gain", "_smth", "_amp", "_delay", "_inv", "_sc"
};
} // namespace

void EnvData::createParamMap (int index)
{
    ids.clearQuick();

    for (auto* suffix : envParameterSuffixes)
        ids.add ("env_unit" + juce::String (index + 1) + suffix);
}

bool EnvData::isContain (const juce::String& id, float value)
{
    switch (ids.indexOf (id))
    {
        case 0:  hp.store (value); return true;
        case 1:  lp.store (value); return true;
        case 2:  atk.store (value); return true;
        case 3:  rel.store (value); return true;
        case 4:  gain.store (value); return true;
        case 5:  smth.store (value); return true;
        case 6:  amp.store (value); return true;
        case 7:  delay.store (value); return true;
        case 8:  inv.store (value > 0.0f); return true;
        case 9:  sc.store (value > 0.0f); return true;
        default: return false;
    }
}
