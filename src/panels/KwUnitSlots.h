#pragma once

#include "fxunit/FxModKnob.h"
#include "fxunit/VuVOZIR2_FxUnit_MainPanel.h"

// The effect-unit panel and the modulation-slot widget as the columns and the crossover use them.
using KwBandUnitPanel = VuVOZIR2_FxUnit_MainPanel;
using KwCrossoverSlot = FxModKnob;
