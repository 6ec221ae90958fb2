#pragma once

#include "KnobPathHelper.h"
#include "KwCLAF_Base.h"
#include "FxUnitShared.h"

// The captioned rotary knob of the effect units and the LFO and envelope panels: caption on
// top, a thin arc track, the value arc, a dark body with a grey face and a light pointer. The
// knob's name chooses the variant: a centre-detent name gets a gap at twelve o'clock and "-"/"+"
// marks, "Type" the filter-type marks, "----" an inactive knob.
class KwCLAF_FxKnob : public KwCLAF_Base
{
public:
    // Where the parts of a knob go, from the slider's size and the drawing's width argument.
    struct Geometry
    {
        int captionHeight;
        int knobTop;
        int knobHeight;
        float radius;
        float centreX;
        float centreY;
        float arcThickness;
    };

    static constexpr float trackStart = 3.7699115f; // 1.2 pi
    static constexpr float trackEnd = 8.7964592f;   // 2.8 pi
    static constexpr float gapStart = 6.1889377f;   // 1.97 pi
    static constexpr float gapEnd = 6.3774333f;     // 2.03 pi

    KwCLAF_FxKnob();
    ~KwCLAF_FxKnob() override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    int getSliderPopupPlacement (juce::Slider&) override;

    static Geometry geometryFor (int sliderWidth, int sliderHeight, int widthArgument);
    // The caption drawn for a slider name: the short form of the long envelope and Haas names.
    juce::String captionFor (const juce::String& name) const;
    bool isCentreDetent (const juce::String& name) const;

private:
    void drawCaption (juce::Graphics&, const juce::String& name, juce::Colour, int width) const;
    void drawTypeMarks (juce::Graphics&, juce::Colour, int width, int height) const;
    void drawCentreMarks (juce::Graphics&, juce::Colour, int width, int height) const;

    juce::SharedResourcePointer<FxUnitShared> shared;
    juce::Rectangle<int> sliderBounds;
    juce::Rectangle<int> captionArea;
    juce::Rectangle<float> knobArea;
    float radius = 0.0f;
    float centreX = 0.0f;
    float centreY = 0.0f;
    float pointerLength = 0.0f;
    float pointerWidth = 0.0f;
    juce::Path trackPath;
    KnobPathHelper brackets;
    juce::StringArray longNames;
    juce::StringArray shortCaptions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwCLAF_FxKnob)
};
