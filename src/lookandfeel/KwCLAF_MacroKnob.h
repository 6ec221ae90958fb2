#pragma once

#include "KnobPathHelper.h"
#include "KwCLAF_Base.h"
#include "FxUnitShared.h"

// Draws a macro knob: a flat knob without a body, its track the value colour at low opacity, the
// value arc the brightened value colour and the pointer a bar in the value colour, captioned
// with the slider's name.
class KwCLAF_MacroKnob : public KwCLAF_Base
{
public:
    KwCLAF_MacroKnob();
    ~KwCLAF_MacroKnob() override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    int getSliderPopupPlacement (juce::Slider&) override;

private:
    juce::SharedResourcePointer<FxUnitShared> shared;
    // Scratch geometry of the drawing in progress.
    juce::Rectangle<int> bounds, captionArea;
    juce::Rectangle<float> knobArea;
    float radius = 0.0f, centreX = 0.0f, centreY = 0.0f, pointerLength = 0.0f, pointerWidth = 0.0f;
    juce::Path trackPath;
    KnobPathHelper brackets;
};
