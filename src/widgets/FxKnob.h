#pragma once

#include "lookandfeel/FxUnitShared.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Rotary knob of the effect units and the modulation and master panels. It snaps a near-centre
// drag onto 0.5 only while its name marks it as a centre-detent control.
class FxKnob : public juce::Slider
{
public:
    FxKnob() = default;
    ~FxKnob() override;

    double snapValue (double attemptedValue, juce::Slider::DragMode) override;

private:
    juce::SharedResourcePointer<FxUnitShared> shared;
};
