/*
 * Paints a modulation source tab in two passes that must run in order. The background pass splits
 * the height into a caption area and a bottom strip, stores both, fills the face, lights the strip
 * while toggled and frames the button under the mouse. The text pass centres the caption in the
 * stored area.
 */
#include "KwCLAF_ModSelButton.h"

#include "KwLookDrawing.h"

void KwCLAF_ModSelButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                bool shouldDrawButtonAsHighlighted, bool)
{
    const auto w = button.getWidth();
    const auto h = button.getHeight();
    // The strip is 15 % of the height, e.g. 6 px of a 40 px tab, leaving 34 px for the caption.
    const auto s = juce::jmin ((int) (0.15f * (float) h), h);
    captionArea = { 0, 0, w, h - s };
    bottomStrip = { 0, h - s, w, s };

    const auto onColour = button.findColour (juce::TextButton::buttonOnColourId);
    g.fillAll (juce::Colour (0xff202020));
    g.setColour (button.findColour (juce::TextButton::buttonColourId));
    g.fillRect (captionArea);

    if (button.getToggleState())
    {
        g.setColour (onColour);
        g.fillRect (bottomStrip);
    }

    if (shouldDrawButtonAsHighlighted)
        KwLookDrawing::drawInnerFrame (g, button, onColour);
}

void KwCLAF_ModSelButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    KwLookDrawing::drawCaption (
        g, button.getButtonText(), captionArea,
        KwLookDrawing::boldWithPointHeight ("Bold", 0.85f * (float) captionArea.getHeight()),
        button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId),
        0.3f);
}
