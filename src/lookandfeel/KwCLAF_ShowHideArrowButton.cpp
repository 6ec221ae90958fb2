/*
 * Paints the minimise toggle as a flat fill of the button colour with an icon over it: the hide
 * icon while the toggle is on, the show icon while it is off.
 */
#include "KwCLAF_ShowHideArrowButton.h"

#include "KwLookDrawing.h"

void KwCLAF_ShowHideArrowButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                       bool, bool)
{
    g.fillAll (button.findColour (juce::TextButton::buttonColourId));
}

void KwCLAF_ShowHideArrowButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // isMouseOver (false) ignores child components, so only the pointer over the button itself
    // switches to the "on" text colour.
    g.setColour (button.findColour (button.isMouseOver (false) ? juce::TextButton::textColourOnId
                                                              : juce::TextButton::textColourOffId));
    KwLookDrawing::fillIcon (g, button.getToggleState() ? KwIcons::panelHideSvgData : KwIcons::panelShowSvgData,
                             KwLookDrawing::shrunk (button.getLocalBounds().toFloat(), 1.0f));
}
