#pragma once

#include "FxUnitValueText.h"

#include <juce_core/juce_core.h>

#include <array>

// The catalogue of the 23 effect types as the unit panel presents them: captions, the values a
// fresh type starts from, which knobs show their pop-up by default and how each knob's value
// reads. Rows are addressed by the effect-type index 0 to 22. One instance is shared through
// juce::SharedResourcePointer<FxUnitHandler>; it never changes after construction.
class FxUnitHandler
{
public:
    static constexpr int numTypes = 23;
    static constexpr int numKnobs = 4;
    static constexpr int numButtons = 4;
    static constexpr int mixColumn = 4;
    static constexpr int numGroups = 7;

    FxUnitHandler();

    std::array<std::array<juce::String, numKnobs>, numTypes> knobNames;
    std::array<std::array<juce::String, numButtons>, numTypes> buttonNames;
    std::array<std::array<float, numKnobs + 1>, numTypes> defaultValues {};
    std::array<std::array<bool, numKnobs + 1>, numTypes> popupFlags {};
    std::array<std::array<kw::fxtext::Rule, numKnobs>, numTypes> valueToText {};
    // Two Sync pairs, free value first, so a switch state (0 or 1) picks within a pair.
    kw::fxtext::Rule delayTimeText = kw::fxtext::delayTimeText;
    kw::fxtext::Rule delaySyncText = kw::fxtext::delaySyncText;
    kw::fxtext::Rule lfoRateText = kw::fxtext::lfoRateText;
    kw::fxtext::Rule lfoSyncText = kw::fxtext::lfoSyncText;

    kw::fxtext::Rule delayText (bool sync) const { return sync ? delaySyncText : delayTimeText; }
    kw::fxtext::Rule lfoText (bool sync) const { return sync ? lfoSyncText : lfoRateText; }

    // Type menu: the text of each type and the sub-menu it sits in (-1 for the top level).
    static const char* menuText (int type);
    static int menuGroup (int type);
    static const char* groupName (int group);
    // Theme colour index of a type's category, or -1 for "no effect" (and any unknown type).
    static int categoryThemeIndex (int type);
    static bool isValidType (int type) { return type >= 0 && type < numTypes; }

private:
    JUCE_DECLARE_NON_COPYABLE (FxUnitHandler)
};
