#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Writing the editor's view state into the "uistate" tree. The editor's entry points use
// these, and so does a band column that closes after its editor has begun to go away.
namespace kw::uistate
{
// "bandViewPos" followed by band + 1, as the number's text; nothing without a tree.
void storeViewPos (juce::ValueTree uiState, int band, double position);
// Rewrites strip's token (0 low, 1 mid, 2 high, 3 master) of "lockStates".
void storeLock (juce::ValueTree uiState, int strip, bool locked);
} // namespace kw::uistate
