#pragma once

#include "KwCLAF_Base.h"

// Draws an effect unit's preset-menu button as the menu icon, whatever its text.
class KwCLAF_MenuButton : public KwCLAF_Base
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

private:
    // Written by the background drawing, read by the text drawing of the same button after it.
    juce::Rectangle<float> iconFrame;
};
