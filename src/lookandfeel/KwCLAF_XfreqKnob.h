#pragma once

#include "lookandfeel/KnobPathHelper.h"
#include "lookandfeel/KwCLAF_Base.h"

// The crossover-frequency knobs: the strip knob without caption or marks, with thicker arcs.
class KwCLAF_XfreqKnob : public KwCLAF_Base
{
public:
    KwCLAF_XfreqKnob() = default;
    ~KwCLAF_XfreqKnob() override = default;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

private:
    juce::Path trackPath;
    KnobPathHelper knobPaths;
};
