#pragma once

#include "lookandfeel/KnobPathHelper.h"
#include "lookandfeel/KwCLAF_Base.h"

// The knobs of the band and master strips: caption on top, a centre-split track whose value
// arc grows from twelve o'clock, and "-"/"+" marks below ("L"/"R" on the knob named "Pan").
class KwCLAF_BandCtrlKnob : public KwCLAF_Base
{
public:
    KwCLAF_BandCtrlKnob() = default;
    ~KwCLAF_BandCtrlKnob() override = default;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    int getSliderPopupPlacement (juce::Slider&) override;

private:
    juce::Path trackPath;
    KnobPathHelper knobPaths;
};
