/*
 * Paints the drag handle as a flat fill of the button colour with the up/down icon inset by one
 * pixel. The icon lights while the pointer is over the button itself.
 */
#include "KwCLAF_UpDownButton.h"

#include "KwLookDrawing.h"

void KwCLAF_UpDownButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool,
                                                bool)
{
    g.fillAll (button.findColour (juce::TextButton::buttonColourId));
}

void KwCLAF_UpDownButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (button.findColour (button.isMouseOver (false) ? juce::TextButton::textColourOnId
                                                              : juce::TextButton::textColourOffId));
    KwLookDrawing::fillIcon (g, KwIcons::svgUpDown, KwLookDrawing::shrunk (button.getLocalBounds().toFloat(), 1.0f));
}
