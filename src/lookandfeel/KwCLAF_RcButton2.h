#pragma once

#include "KwCLAF_Base.h"

// Draws an effect unit's Randomize ("R", a die) and Initialize (any other text, an eraser) buttons.
class KwCLAF_RcButton2 : public KwCLAF_Base
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
};
