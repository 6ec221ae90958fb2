#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// The plug-in's palette, shared process-wide through juce::SharedResourcePointer.
// Panels copy entries into their widgets' colour IDs; the looks never read this table.
class VuVOZIR2_ColorTheme
{
public:
    static constexpr int numColours = 21;

    VuVOZIR2_ColorTheme();

    juce::Colour getColour (int index) const;
    juce::Colour operator[] (int index) const { return getColour (index); }

private:
    std::array<juce::Colour, numColours> colours;
};
