#pragma once

#include "lookandfeel/KnobPathHelper.h"
#include "lookandfeel/KwCLAF_Base.h"
#include "FxUnitShared.h"

// The equaliser's knobs: the effect knob's drawing with a track that always has its centre
// gap, a lighter face, the captions "Freq" and "Gain", and a plain dark disc while disabled.
class KwCLAF_EqKnob : public KwCLAF_Base
{
public:
    KwCLAF_EqKnob() = default;
    ~KwCLAF_EqKnob() override = default;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    int getSliderPopupPlacement (juce::Slider&) override;

    static juce::String captionFor (const juce::String& name);

private:
    juce::SharedResourcePointer<FxUnitShared> detentNames;
    juce::Path trackPath;
    KnobPathHelper knobPaths;
};
