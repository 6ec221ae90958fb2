#pragma once

// The states the benchmark measures and the golden renders record: the default state, each
// effect type alone in the low band's first unit, and a full load.
#include "plugin/PluginProcessor.h"

#include <utility>
#include <vector>

namespace orvikbench
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numFxTypes = 22;

using Settings = std::vector<std::pair<juce::String, float>>; // parameter ID, plain value

inline void apply (Vuvozir2AudioProcessor& p, const Settings& settings)
{
    auto* store = p.getValueTreeState();
    for (const auto& [id, plain] : settings)
        if (auto* param = store->getParameter (id))
            param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

inline Settings singleType (int fxType)
{
    return { { "low_unit1_fxtype", (float) fxType } };
}

// Effect types chosen for the full load: the delays, reverb, pitch shifter and modulation effects.
inline Settings fullLoad()
{
    static const int heavyTypes[] = { 22, 14, 10, 11, 12, 3, 4, 8, 15, 19, 1, 2, 9, 13, 16, 22 };
    Settings s;
    int k = 0;
    for (int band = 0; band < 4; ++band)
        for (int unit = 0; unit < (band < 3 ? 5 : 1); ++unit, ++k)
        {
            const auto prefix = VuVOZIR2_ParamProfile::unitPrefix (band, unit);
            s.push_back ({ prefix + "fxtype", (float) heavyTypes[k] });
            // Knob 1 and the mix follow an LFO, knob 2 an envelope follower.
            s.push_back ({ prefix + "modsrc11", (float) (1 + k % 4) });
            s.push_back ({ prefix + "moddep11", 0.8f });
            s.push_back ({ prefix + "modsrc21", (float) (5 + k % 2) });
            s.push_back ({ prefix + "moddep21", 0.3f });
            s.push_back ({ prefix + "modsrc51", (float) (1 + (k + 1) % 4) });
            s.push_back ({ prefix + "moddep51", 0.7f });
        }
    s.push_back ({ "eq_onoff", 1.0f });
    s.push_back ({ "eq_low_gain", 0.7f });
    s.push_back ({ "master_bandctrl_lim", 1.0f });
    s.push_back ({ "xover_lowmid_modsrc1", 1.0f });
    s.push_back ({ "xover_lowmid_moddep1", 0.8f });
    for (int n = 1; n <= 4; ++n)
        s.push_back ({ "lfo_unit" + juce::String (n) + "_wave", (float) (n % 7) });
    return s;
}
} // namespace orvikbench
