#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kwtest
{
// A rotary knob set up as the panels set up theirs (1.2 pi to 2.8 pi, range 0 to 1), with the
// four colours a knob look reads.
struct KnobColours
{
    juce::Colour background, outline, track, text;
};

struct TestKnob
{
    TestKnob (juce::LookAndFeel& look, const juce::String& name, double value, int w, int h, const KnobColours& colours,
              bool enabled = true)
    {
        constexpr float pi = juce::MathConstants<float>::pi;
        slider.setName (name);
        slider.setLookAndFeel (&look);
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
        slider.setRotaryParameters (1.2f * pi, 2.8f * pi, true);
        slider.setRange (0.0, 1.0);
        slider.setValue (value, juce::dontSendNotification);
        slider.setColour (juce::Slider::backgroundColourId, colours.background);
        slider.setColour (juce::Slider::rotarySliderOutlineColourId, colours.outline);
        slider.setColour (juce::Slider::trackColourId, colours.track);
        slider.setColour (juce::Slider::textBoxTextColourId, colours.text);
        slider.setEnabled (enabled);
        slider.setSize (w, h);
    }
    ~TestKnob() { slider.setLookAndFeel (nullptr); }

    juce::Slider slider;
};
} // namespace kwtest
