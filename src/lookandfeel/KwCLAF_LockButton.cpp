/*
 * Paints the lock toggle entirely in the background pass. It fills the face with the button
 * colour, draws a closed padlock while the toggle is on or an open one while off, tinted with the
 * matching text colour, and adds a light inner frame under the mouse. The text pass draws nothing.
 */
#include "KwCLAF_LockButton.h"

#include "KwLookDrawing.h"

void KwCLAF_LockButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool shouldDrawButtonAsHighlighted, bool)
{
    g.fillAll (button.findColour (juce::TextButton::buttonColourId));

    const auto on = button.getToggleState();
    g.setColour (button.findColour (on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId));
    if (button.getWidth() > 0 && button.getHeight() > 0)
        KwLookDrawing::fillIcon (g, on ? KwIcons::lockCloseSvg : KwIcons::lockOpenSvg,
                                 button.getLocalBounds().toFloat());

    if (shouldDrawButtonAsHighlighted)
        KwLookDrawing::drawInnerFrame (g, button, juce::Colour (0xffcccccc));
}

void KwCLAF_LockButton::drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) {}
