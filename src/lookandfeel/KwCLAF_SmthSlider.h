#pragma once

#include "KwCLAF_Base.h"

// A rotary control drawn as text only: the caption "Smooth :" and the value as a three-digit
// percentage, shaded while the mouse is over it.
class KwCLAF_SmthSlider : public KwCLAF_Base
{
public:
    KwCLAF_SmthSlider() = default;
    ~KwCLAF_SmthSlider() override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    // "005 %", "050 %", "100 %".
    static juce::String valueText (double value);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwCLAF_SmthSlider)
};
