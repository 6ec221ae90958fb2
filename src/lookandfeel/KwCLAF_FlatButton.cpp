/*
 * Paints a flat button: the face fills the whole button in the on colour while pressed, or the
 * plain colour otherwise, and darkens under the mouse. The caption is drawn inside a margin of a
 * tenth of the height.
 */
#include "KwCLAF_FlatButton.h"

#include "KwLookDrawing.h"

void KwCLAF_FlatButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    auto face = button.findColour (shouldDrawButtonAsDown ? juce::TextButton::buttonOnColourId
                                                          : juce::TextButton::buttonColourId);
    g.fillAll (shouldDrawButtonAsHighlighted ? face.darker (0.3f) : face);
}

void KwCLAF_FlatButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto w = button.getWidth();
    const auto h = button.getHeight();
    // For a 30-pixel-high button, m is 3, the caption box is 24 high and the caption's point
    // height is 16.8. The box clamps at zero width or height.
    const auto m = (int) (0.1f * (float) h);
    const juce::Rectangle<int> area (m, m, juce::jmax (0, w - 2 * m), juce::jmax (0, h - 2 * m));

    KwLookDrawing::drawCaption (
        g, button.getButtonText(), area, KwLookDrawing::boldWithPointHeight ("SemiBold", 0.7f * (float) area.getHeight()),
        button.findColour (button.getState() == juce::Button::buttonDown ? juce::TextButton::textColourOnId
                                                                          : juce::TextButton::textColourOffId),
        0.3f);
}
