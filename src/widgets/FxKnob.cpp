#include "FxKnob.h"

FxKnob::~FxKnob() = default;

double FxKnob::snapValue (double attemptedValue, juce::Slider::DragMode)
{
    // Exact, case-sensitive match: "Attack" without its trailing blank is a different control.
    const bool centreDetent = shared->centreDetentNames.contains (getName(), false);
    if (centreDetent && attemptedValue > (double) 0.49f && attemptedValue < (double) 0.51f)
        return 0.5;
    return attemptedValue;
}
