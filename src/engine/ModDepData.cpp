#include "ModDepData.h"

#include "dsp/KwProcBase.h"
#include "params/VuVOZIR2_ParamProfile.h"

#include <cmath>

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

void ModDepData::createParamMap (int band, int unit)
{
    const auto prefix = VuVOZIR2_ParamProfile::unitPrefix (band, band >= 3 ? 0 : unit);
    paramIds.clearQuick();

    for (const auto* kind : { "moddep", "modsrc" })
        for (int control = 1; control <= numControls; ++control)
            for (int slot = 1; slot <= 2; ++slot)
                paramIds.add (prefix + kind + juce::String (control) + juce::String (slot));
}

float ModDepData::depthFromKnob (float plainValue) noexcept
{
    if (! std::isfinite (plainValue))
        return 0.0f;

    const auto d = (juce::jlimit (0.0f, 1.0f, plainValue) - 0.5f) * 2.0f;
    const auto magnitude = std::pow (std::abs (d), 2.3f);
    return d < 0.0f ? -magnitude : magnitude;
}

bool ModDepData::isContain (const juce::String& id, float plainValue)
{
    const auto position = paramIds.indexOf (id);

    if (position < 0)
        return false;

    const auto slot = position % numSlots;

    if (position < numSlots)
    {
        depth[slot].exchange (depthFromKnob (plainValue));
    }
    else
    {
        // Truncation toward zero; anything unusable counts as no source.
        const auto value = std::isfinite (plainValue) ? plainValue : 0.0f;
        source[slot].exchange ((int) juce::jlimit (-1.0f, 1000.0f, value));
    }

    updateActive (slot);
    changes.fetch_add (1, std::memory_order_release);
    return true;
}

void ModDepData::updateActive (int slot) noexcept
{
    active[slot].exchange (depth[slot].load() != 0.0f && source[slot].load() > 0);
}
