#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// The plug-in's palette, shared process-wide through juce::SharedResourcePointer.
class VuVOZIR2_ColorTheme
{
public:
    static constexpr int numColours = 21;

    VuVOZIR2_ColorTheme();

    juce::Colour getColour (int index) const;

private:
    std::array<juce::Colour, numColours> colours;
};
