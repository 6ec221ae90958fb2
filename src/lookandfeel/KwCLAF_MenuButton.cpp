/*
 * Paints the preset-menu button in two passes that must run in order. The background pass fills
 * the face, adds a translucent white wash under the mouse and stores iconFrame, inset by 8 % of
 * the height but at least one pixel. The text pass then fills that frame, shrunk by another 3.5 %,
 * with the menu icon.
 */
#include "KwCLAF_MenuButton.h"

#include "KwLookDrawing.h"

void KwCLAF_MenuButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool shouldDrawButtonAsHighlighted, bool)
{
    const auto h = (float) button.getHeight();
    iconFrame = KwLookDrawing::shrunk (button.getLocalBounds().toFloat(), juce::jmax (0.08f * h, 1.0f));

    g.fillAll (button.findColour (juce::TextButton::buttonColourId));
    if (shouldDrawButtonAsHighlighted)
        g.fillAll (juce::Colour (0x30ffffff));
}

void KwCLAF_MenuButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // The icon takes the on text colour only while the button is held down.
    g.setColour (button.findColour (button.getState() == juce::Button::buttonDown ? juce::TextButton::textColourOnId
                                                                                  : juce::TextButton::textColourOffId));
    KwLookDrawing::fillIcon (g, KwIcons::menuSvgData,
                             KwLookDrawing::shrunk (iconFrame, 0.035f * iconFrame.getHeight()));
}
