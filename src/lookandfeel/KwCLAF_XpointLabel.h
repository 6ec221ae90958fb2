#pragma once

#include "KwCLAF_Base.h"

// Draws crossover captions and frequency read-outs: the text in a bold face scaled to the label's height, whatever font the label
// itself was given.
class KwCLAF_XpointLabel : public KwCLAF_Base
{
public:
    void drawLabel (juce::Graphics&, juce::Label&) override;
};
