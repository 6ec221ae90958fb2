#pragma once

#include "KwCLAF_Base.h"

// Draws the scroll bar of a band's unit stack: a thin thumb, no track, lit under the mouse.
class KwCLAF_Scrollbar : public KwCLAF_Base
{
public:
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override;
};
