#pragma once

#include <juce_core/juce_core.h>

#include <array>

// Parameter IDs of an effect unit's controls and the unit order a reorder drop produces.
// Band 0 to 2 are low, mid and high (unit 0 to 4), band 3 the master unit (the unit argument is
// ignored); the modulation slots also know the two crossover points, band codes 98 (low/mid) and
// 99 (mid/high), whose slot number travels in the unit argument.
namespace kw::fxunitid
{
constexpr int masterBand = 3;
constexpr int lowMidCrossover = 98;
constexpr int midHighCrossover = 99;

// "low_unit1_" ... "high_unit5_", or "master_fx_".
juce::String unitPrefix (int band, int unit);
// Knob 0 to 3 ("knob1" ... "knob4"), switch 0 to 3 ("button1" ...), "slider", "fxtype", "onoff".
juce::String knobId (int band, int unit, int knob);
juce::String buttonId (int band, int unit, int button);
juce::String mixId (int band, int unit);
juce::String typeId (int band, int unit);
juce::String powerId (int band, int unit);
// Slot 0 or 1 of control 0 to 4 (4 is the mix): "moddep" / "modsrc" + control + slot digits.
juce::String depthId (int band, int unit, int control, int slot);
juce::String sourceId (int band, int unit, int control, int slot);

// The dragged unit takes the target's place in the order: dragged downwards it lands just
// below the target, upwards just above it.
std::array<int, 5> reorderedUnits (const std::array<int, 5>& order, int dragged, int target);
} // namespace kw::fxunitid
