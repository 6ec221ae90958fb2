/*
 * The background pass paints the button's rounded raised face and stores a stroke width scaled to
 * its height. The text pass strokes the waveform outline whose index is the button text's position
 * in waveNames, using that width. So the text pass depends on the background pass having run first
 * for the same button. The outlines come from one LfoWavePath held through a
 * SharedResourcePointer.
 */
#include "KwCLAF_WaveformButton.h"

#include "KwLookDrawing.h"

KwCLAF_WaveformButton::KwCLAF_WaveformButton()
    : waveNames ({ "Sin", "Tri", "ExpLog", "Up", "UpC1", "UpDown", "RectUp", "Rnd" })
{
}

KwCLAF_WaveformButton::~KwCLAF_WaveformButton() = default;

void KwCLAF_WaveformButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool,
                                                  bool)
{
    const auto w = (float) button.getWidth() - 1.0f;
    const auto h = (float) button.getHeight() - 1.0f;
    g.fillAll (juce::Colour (0xff494948));

    const auto face = button.findColour (button.getToggleState() && button.isEnabled()
                                             ? juce::TextButton::buttonOnColourId
                                             : juce::TextButton::buttonColourId);
    // This is set before the size check so that it is current even for a tiny button. It is 6 % of
    // the inner height, at least 1: a 25 px button gives 24 × 0.06 = 1.44.
    strokeThickness = juce::jmax (0.06f * h, 1.0f);

    // A button one pixel wide or high, or less, gets only the dark fill.
    if (w <= 0.0f || h <= 0.0f)
        return;

    // A corner touching a neighbour stays square so that the block reads as one piece.
    const auto left = button.isConnectedOnLeft();
    const auto right = button.isConnectedOnRight();
    const auto top = button.isConnectedOnTop();
    const auto bottom = button.isConnectedOnBottom();
    juce::Path outline;
    outline.addRoundedRectangle (0.5f, 0.5f, w, h, 4.0f, 4.0f, ! (top || left), ! (top || right),
                                 ! (bottom || left), ! (bottom || right));
    KwLookDrawing::drawRaisedFace (g, outline, face, h);
}

void KwCLAF_WaveformButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto w = button.getWidth();
    const auto h = button.getHeight();
    const auto m = (int) (0.2f * (float) h);
    const auto frame = juce::Rectangle<int> (m, m, juce::jmax (0, w - 2 * m), juce::jmax (0, h - 2 * m)).toFloat();

    auto colour = button.findColour (juce::TextButton::textColourOnId);
    if (! button.getToggleState())
    {
        colour = button.findColour (juce::TextButton::textColourOffId);
        if (button.isMouseOver (false))
            colour = colour.brighter (0.7f);
    }

    // indexOf gives -1 for an unknown text, which jmax turns into 0, the sine. icon is a copy, so
    // scaling it leaves the shared path as it was.
    auto icon = wavePaths->getPath (juce::jmax (0, waveNames.indexOf (button.getButtonText())));
    // The margin is 20 % of the height on every side. When nothing is left inside it, the outline
    // is stroked unscaled.
    if (frame.getWidth() > 0.0f && frame.getHeight() > 0.0f)
        icon.applyTransform (icon.getTransformToScaleToFit (frame, true, juce::Justification::centred));

    g.setColour (colour);
    g.strokePath (icon, juce::PathStrokeType (strokeThickness, juce::PathStrokeType::mitered,
                                              juce::PathStrokeType::butt));
}
