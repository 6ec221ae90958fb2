#pragma once

#include "KwModSlotStandIn.h"
#include "KwUnitPanelStandIn.h"

// The effect-unit panel and the modulation-slot widget as the columns and the crossover use them.
using KwBandUnitPanel = KwUnitPanelStandIn;
using KwCrossoverSlot = KwModSlotStandIn;
