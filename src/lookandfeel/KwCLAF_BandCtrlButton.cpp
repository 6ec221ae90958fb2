/*
 * Paints a strip toggle in the framework's two passes for each text button, background first and
 * then text. The background pass measures the button and keeps its bounds, which the text pass
 * reuses to place the caption. Only a toggled, enabled button gets the on colour, and the
 * highlight ring appears only while enabled.
 */
#include "KwCLAF_BandCtrlButton.h"

#include "KwLookDrawing.h"

void KwCLAF_BandCtrlButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                  bool shouldDrawButtonAsHighlighted, bool)
{
    // Kept because drawButtonText gets no bounds of its own.
    bounds = button.getLocalBounds().toFloat();
    innerBox = KwLookDrawing::shrunk (bounds, 1.0f);
    const auto enabled = button.isEnabled();

    g.fillAll (juce::Colour (0xff494948));
    g.setColour (button.findColour (button.getToggleState() && enabled ? juce::TextButton::buttonOnColourId
                                                                       : juce::TextButton::buttonColourId));
    g.fillRoundedRectangle (innerBox, 2.0f);

    if (shouldDrawButtonAsHighlighted && enabled)
    {
        g.setColour (juce::Colour (0xffdddddd));
        g.drawRoundedRectangle (innerBox, 2.0f, 1.0f);
    }
}

void KwCLAF_BandCtrlButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // A disabled button keeps only the box from the background pass.
    if (! button.isEnabled())
        return;

    const auto area = KwLookDrawing::shrunk (bounds, 0.1f * bounds.getHeight()).toNearestInt();
    KwLookDrawing::drawCaption (
        g, button.getButtonText(), area,
        KwLookDrawing::boldWithPointHeight ("Bold", 0.97f * (float) area.getHeight()),
        button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId),
        0.3f);
}
