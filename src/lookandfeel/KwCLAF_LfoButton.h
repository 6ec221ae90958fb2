#pragma once

#include "KwCLAF_Base.h"

// Draws an LFO or envelope-follower option toggle: a raised rounded face in the on or off colour
// with the option's icon, chosen by the button text ("Sync", "Phi", "Exp", "Sat", "SC").
class KwCLAF_LfoButton : public KwCLAF_Base
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

private:
    // Written by the background drawing, read by the text drawing of the same button after it.
    juce::Rectangle<float> innerBox;
};
