/*
 * Paints the Randomize and Initialize buttons entirely in the background pass. It fills the face,
 * draws a die or an eraser tinted with the on colour while held down, and frames the button under
 * the mouse; the text pass draws nothing.
 */
#include "KwCLAF_RcButton2.h"

#include "KwLookDrawing.h"

void KwCLAF_RcButton2::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                             bool shouldDrawButtonAsHighlighted, bool)
{
    g.fillAll (button.findColour (juce::TextButton::buttonColourId));
    g.setColour (button.findColour (button.getState() == juce::Button::buttonDown ? juce::TextButton::textColourOnId
                                                                                  : juce::TextButton::textColourOffId));

    // Only the exact text "R" gets the die; every other text gets the eraser.
    const auto& icon = button.getButtonText() == "R" ? KwIcons::diceSvgData : KwIcons::eraserSvgData;
    auto frame = KwLookDrawing::shrunk (button.getLocalBounds().toFloat(),
                                        juce::jmax (0.08f * (float) button.getHeight(), 1.0f));
    // The frame is inset twice, by 8 % of the height (at least 1 px) and then by 1 % more, then
    // snapped to whole pixels before filling.
    frame = KwLookDrawing::shrunk (frame, 0.01f * frame.getHeight());
    KwLookDrawing::fillIcon (g, icon, frame.toNearestInt().toFloat());

    if (shouldDrawButtonAsHighlighted)
        KwLookDrawing::drawInnerFrame (g, button, juce::Colour (0xffaaaaaa));
}

void KwCLAF_RcButton2::drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) {}
