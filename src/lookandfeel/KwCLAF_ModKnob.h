#pragma once

#include "KnobPathHelper.h"
#include "KwCLAF_Base.h"

#include <map>

// The small modulation-depth knob of a modulation slot. The slider's text-value suffix names
// the source ("L1" ... "M4", "-" for none): an assigned slot shows a disc, a split ring with the
// depth as a pie growing from twelve o'clock, and the source's number; an empty slot shows the
// target icon.
class KwCLAF_ModKnob : public KwCLAF_Base
{
public:
    static constexpr float ringInner = 0.72f;
    static constexpr float leftHalfStart = 3.2986722f;  // 1.05 pi
    static constexpr float leftHalfEnd = 6.1261057f;    // 1.95 pi
    static constexpr float rightHalfStart = 6.4402652f; // 2.05 pi
    static constexpr float rightHalfEnd = 9.2676983f;   // 2.95 pi

    KwCLAF_ModKnob();
    ~KwCLAF_ModKnob() override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Font getSliderPopupFont (juce::Slider&) override;
    int getSliderPopupPlacement (juce::Slider&) override;

    // The digit a source tag draws, empty for a slot without source.
    juce::String digitFor (const juce::String& suffix) const;

private:
    void drawAssigned (juce::Graphics&, juce::Slider&, const juce::String& digit, float sliderPos,
                       float rotaryStartAngle, float rotaryEndAngle);
    void drawUnassigned (juce::Graphics&, juce::Slider&);

    const float innerProportion = ringInner;
    float bracketWidth = 0.0f;
    float ringRadius = 0.0f;
    float ringCentreX = 0.0f;
    float ringCentreY = 0.0f;
    juce::Rectangle<float> ringSquare;
    juce::Path ringPath;
    KnobPathHelper brackets;
    std::map<juce::String, juce::String> sourceDigits;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwCLAF_ModKnob)
};
