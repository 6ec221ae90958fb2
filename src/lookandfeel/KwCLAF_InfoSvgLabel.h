#pragma once

#include "KwCLAF_Base.h"

// Draws the info symbol at the left of the status line, as large as the label allows.
class KwCLAF_InfoSvgLabel : public KwCLAF_Base
{
public:
    void drawLabel (juce::Graphics&, juce::Label&) override;
};
