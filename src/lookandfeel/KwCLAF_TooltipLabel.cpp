/*
 * Draws the status line's text in a bold face sized from the label's height, inside a one-pixel
 * inset. The text may be squeezed to a tenth of its width before it is cut short.
 */
#include "KwCLAF_TooltipLabel.h"

#include "KwLookDrawing.h"

void KwCLAF_TooltipLabel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto w = label.getWidth();
    const auto h = label.getHeight();
    // Sizes under 3 px become zero rather than negative.
    const juce::Rectangle<int> area (1, 1, w < 3 ? 0 : w - 2, h < 3 ? 0 : h - 2);

    KwLookDrawing::drawLabel (g, label,
                              { KwLookDrawing::boldWithPointHeight ("Medium", (float) juce::roundToInt (0.88f * (float) h)),
                                label.findColour (juce::Label::textColourId), area, label.getJustificationType(),
                                0.1f });
}

juce::Font KwCLAF_TooltipLabel::getLabelFont (juce::Label& label)
{
    return label.getFont();
}
