#pragma once

#include "KnobPathHelper.h"
#include "KwCLAF_Base.h"

// A vertical fader: a thin track, the value line from the bottom, a grey thumb with a light
// centre line and, under the mouse, corner brackets around the whole fader.
class KwCLAF_MixLevSlider : public KwCLAF_Base
{
public:
    KwCLAF_MixLevSlider() = default;
    ~KwCLAF_MixLevSlider() override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;

    // The track's thickness for a drawing width: 13 % of it, kept between 2 and 12 pixels.
    static float trackThickness (int width);
    // The thumb centred on the value point.
    static juce::Rectangle<float> thumbArea (int sliderWidth, int sliderHeight, juce::Point<float> value);

private:
    KnobPathHelper brackets;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwCLAF_MixLevSlider)
};
