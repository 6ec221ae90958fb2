/*
 * Draws only a rounded thumb, brightened under the mouse or while pressed and heavily darkened
 * otherwise, 8 px wide by default.
 */
#include "KwCLAF_Scrollbar.h"

void KwCLAF_Scrollbar::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int, int width, int, bool,
                                      int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown)
{
    auto colour = bar.findColour (juce::ScrollBar::thumbColourId);
    colour = isMouseOver || isMouseDown ? colour.brighter (0.5f) : colour.darker (0.95f);

    // The only use is a vertical bar: the thumb always runs along y.
    g.setColour (colour);
    // The thumb is inset one pixel; widths under 4 or thumb sizes under 3 collapse to zero.
    g.fillRoundedRectangle ((float) (x + 1), (float) (thumbStartPosition + 1), (float) (width < 4 ? 0 : width - 3),
                            (float) (thumbSize < 3 ? 0 : thumbSize - 2), 1.0f);
}

int KwCLAF_Scrollbar::getDefaultScrollbarWidth()
{
    return 8;
}
