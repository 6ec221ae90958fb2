/*
 * Paints an LFO or envelope option toggle. The background pass draws a raised, rounded face inset
 * by one pixel, in the on colour only while toggled and enabled, with a light overlay under the
 * mouse. The text pass picks an icon by exact caption and fills it in the on or off text colour.
 * Disabled buttons and unknown captions get no icon.
 */
#include "KwCLAF_LfoButton.h"

#include "KwLookDrawing.h"

void KwCLAF_LfoButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                             bool shouldDrawButtonAsHighlighted, bool)
{
    innerBox = KwLookDrawing::shrunk (button.getLocalBounds().toFloat(), 1.0f);
    g.fillAll (juce::Colour (0xff515150));

    const auto enabled = button.isEnabled();
    const auto face = button.findColour (button.getToggleState() && enabled ? juce::TextButton::buttonOnColourId
                                                                            : juce::TextButton::buttonColourId);
    juce::Path outline;
    outline.addRoundedRectangle (innerBox, 3.0f);
    // The last argument is the face's bottom row, one less than the button height.
    KwLookDrawing::drawRaisedFace (g, outline, face, (float) button.getHeight() - 1.0f);

    if (shouldDrawButtonAsHighlighted && enabled)
    {
        g.setColour (face.brighter (0.35f).withAlpha ((juce::uint8) 0x80));
        g.fillPath (outline);
    }
}

void KwCLAF_LfoButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    if (! button.isEnabled())
        return;

    const auto w = button.getWidth();
    const auto h = button.getHeight();
    // The icon frame spans the full width and loses a fifth of the height at top and bottom: a
    // 25-pixel button gives a 15-pixel-high frame.
    const auto m = (int) (0.2f * (float) h);
    const auto frame = juce::Rectangle<int> (0, m, juce::jmax (0, w), juce::jmax (0, h - 2 * m)).toFloat();
    const auto& text = button.getButtonText();

    const KwIcons::Icon* icon = nullptr;
    auto iconFrame = frame;
    if (text == "Sync")
        icon = &KwIcons::svgMetronome;
    else if (text == "Phi")
        icon = &KwIcons::svgPhi;
    else if (text == "Exp")
        icon = &KwIcons::svgExp;
    else if (text == "Sat")
        icon = &KwIcons::svgSat;
    else if (text == "SC")
    {
        // The side-chain sign is wide and heavy; it sits smaller than its neighbours.
        icon = &KwIcons::svgSc;
        iconFrame = KwLookDrawing::shrunk (frame, 0.1f * (float) w);
    }

    if (icon == nullptr)
        return;

    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                            : juce::TextButton::textColourOffId));
    KwLookDrawing::fillIcon (g, *icon, iconFrame);
}
