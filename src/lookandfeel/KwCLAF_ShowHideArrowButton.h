#pragma once

#include "KwCLAF_Base.h"

// Draws an effect unit's minimise toggle: a triangle pointing right while minimised, down while open.
class KwCLAF_ShowHideArrowButton : public KwCLAF_Base
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
};
