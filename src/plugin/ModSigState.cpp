/*
 * Runs one display tick by calling modDisplayTick on each listener in the list.
 */
#include "ModSigState.h"

void ModSigState::tick()
{
    for (auto* listener : tickListeners)
        listener->modDisplayTick();
}
