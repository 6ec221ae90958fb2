#pragma once

#include "KwCLAF_Base.h"

// Draws an effect unit's drag handle: the up/down arrows, lit under the mouse.
class KwCLAF_UpDownButton : public KwCLAF_Base
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
};
