/*
 * Fills the shared list that names every centre-detent knob.
 */
#include "FxUnitShared.h"

FxUnitShared::FxUnitShared()
    : centreDetentNames { "L-R Offst", "Offset", "L-Shift", "R-Shift", "Attack ", "Sustain ",
                          "low", "mid", "high", "Spread", "F-Shift" }
{
}
