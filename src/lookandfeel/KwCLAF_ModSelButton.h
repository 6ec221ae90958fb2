#pragma once

#include "KwCLAF_Base.h"

// Draws a modulation source tab: a flat face with a bold caption and, while on, a coloured strip
// along its bottom edge.
class KwCLAF_ModSelButton : public KwCLAF_Base
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

private:
    // Written by the background drawing, read by the text drawing of the same button after it.
    juce::Rectangle<int> captionArea;
    juce::Rectangle<int> bottomStrip;
};
