#pragma once

#include "KwCLAF_Base.h"

// Draws section captions of the modulation section and the strips: the text in a bold face scaled to the label's height, whatever font the label
// itself was given.
class KwCLAF_SectionLabel : public KwCLAF_Base
{
public:
    void drawLabel (juce::Graphics&, juce::Label&) override;
};
