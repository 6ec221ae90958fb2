#pragma once

#include "KwCLAF_Base.h"

// Draws the buttons of the overwrite call-out: a flat face that darkens under the mouse.
class KwCLAF_FlatButton : public KwCLAF_Base
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
};
