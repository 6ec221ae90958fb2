/*
 * Writes editor view state into the given tree as text properties; both writers do nothing when
 * the tree is invalid, and the lock writer also ignores strips outside 0 to 3.
 */
#include "UiStateStore.h"

#include "UiStateText.h"

namespace kw::uistate
{
void storeViewPos (juce::ValueTree uiState, int band, double position)
{
    if (uiState.isValid())
        uiState.setProperty ("bandViewPos" + juce::String (band + 1), juce::String (position), nullptr);
}

void storeLock (juce::ValueTree uiState, int strip, bool locked)
{
    if (! uiState.isValid() || ! juce::isPositiveAndBelow (strip, 4))
        return;
    auto flags = lockFlags (uiState.getProperty ("lockStates").toString());
    flags[(size_t) strip] = locked;
    uiState.setProperty ("lockStates", lockText (flags), nullptr);
}
} // namespace kw::uistate
