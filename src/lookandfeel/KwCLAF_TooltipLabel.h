#pragma once

#include "KwCLAF_Base.h"

// Draws the status line: the tooltip of the control under the mouse, squeezed hard before it is
// shortened, because tooltips are long.
class KwCLAF_TooltipLabel : public KwCLAF_Base
{
public:
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
};
