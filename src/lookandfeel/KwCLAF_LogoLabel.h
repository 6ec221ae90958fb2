#pragma once

#include "KwCLAF_Base.h"

// Draws the window's two title labels: the text in a bold face scaled to the label's height, whatever font the label
// itself was given.
class KwCLAF_LogoLabel : public KwCLAF_Base
{
public:
    void drawLabel (juce::Graphics&, juce::Label&) override;
};
