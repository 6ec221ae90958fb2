#pragma once

#include <juce_core/juce_core.h>

#include <array>

// Reading and writing the "uistate" texts: unit orders ("2_0_1_3_4"), minimised units
// ("0_1_1_1_1") and strip locks ("1_0_0_0"). These texts arrive from host chunks, preset
// files and the clipboard, so every reader here accepts only the shapes it can trust.
namespace kw::uistate
{
using UnitOrder = std::array<int, 5>;
using LockFlags = std::array<bool, 4>;

// True when the five entries are 0 to 4, each once.
bool isUnitOrder (const UnitOrder& order);
// Exactly five "_"-separated whole numbers forming a unit order; anything else is refused.
bool parseUnitOrder (const juce::String& text, UnitOrder& order);
juce::String unitOrderText (const UnitOrder& order);

// Exactly five tokens, each "0" or "1".
bool isHideStatesText (const juce::String& text);
// The minimised units with the token of `unit` set to "1" (hidden) or "0". A damaged text is
// mended rather than carried on: tokens that are not "0"/"1" or that are missing read as
// expanded, and the result always has five tokens. An empty text or a unit outside 0 to 4
// gives an empty result: nothing to record.
juce::String hideStatesWith (const juce::String& text, int unit, bool hidden);

// Token i (low, mid, high, master) locks its strip when its whole-number value is above 0;
// missing tokens leave strips unlocked and tokens past the fourth are ignored.
LockFlags lockFlags (const juce::String& text);
// Four "0"/"1" tokens joined by "_".
juce::String lockText (const LockFlags& flags);
} // namespace kw::uistate
