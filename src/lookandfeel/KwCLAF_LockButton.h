#pragma once

#include "KwCLAF_Base.h"

// Draws a strip's lock toggle: a closed padlock while on, an open one while off.
class KwCLAF_LockButton : public KwCLAF_Base
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
};
