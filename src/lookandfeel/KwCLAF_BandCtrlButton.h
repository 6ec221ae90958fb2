#pragma once

#include "KwCLAF_Base.h"

// Draws a strip toggle (limiter, mute, solo, bypass): a small rounded box with a bold caption; a
// disabled toggle shows an unlit box without caption.
class KwCLAF_BandCtrlButton : public KwCLAF_Base
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

private:
    // Written by the background drawing, read by the text drawing of the same button after it.
    juce::Rectangle<float> bounds;
    juce::Rectangle<float> innerBox;
};
