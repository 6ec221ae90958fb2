#pragma once

#include "KwCLAF_Base.h"

// Draws a slider caption, always centred; a caption inside a disabled panel is dimmed.
class KwCLAF_SliderLabel : public KwCLAF_Base
{
public:
    void drawLabel (juce::Graphics&, juce::Label&) override;
};
