/*
 * Draws a strip knob sized by the slider's own bounds rather than the box passed in. The top 30%
 * of the height holds the caption. KwCentreKnobPainter draws the knob and its hover brackets below
 * a small gap, and a row of end marks fills the bottom 23%.
 */
#include "KwCLAF_BandCtrlKnob.h"

#include "KwCentreKnobPainter.h"

void KwCLAF_BandCtrlKnob::drawRotarySlider (juce::Graphics& g, int, int, int width, int, float sliderPos,
                                            float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const int W = slider.getWidth();
    const int H = slider.getHeight();
    // With H = 50, the caption is 50 - 35 = 15 high. The gap is 3% but at least 1, so 1 here, and
    // the knob starts at y 16.
    const int caption = juce::jmax (0, H - (int) (0.7f * (float) H));
    const int gap = juce::jmax (1, (int) (0.03f * (float) H));

    KwCentreKnobPainter::paint (g, slider, caption + gap, width, sliderPos, rotaryStartAngle, rotaryEndAngle,
                                { 0.061f, 0.048f }, trackPath, knobPaths.knobBrackets);

    // Disabled knobs dim the caption to 35% alpha, and the marks are darker still.
    const auto captionColour =
        slider.findColour (juce::Slider::textBoxTextColourId).withAlpha (slider.isEnabled() ? 1.0f : 0.35f);
    const auto captionFont = juce::Font ("Bold", 12.0f, juce::Font::bold).withPointHeight (0.8f * (float) caption);
    g.setColour (captionColour);
    g.setFont (captionFont);
    g.drawFittedText (slider.getName(), { 0, 0, W, caption }, juce::Justification::centredTop, 1, 0.5f);

    // With W = 60, the margin is (int) 4.8 = 4, leaving a marks row 52 wide, inset 4 on each side.
    const int rowHeight = juce::jmin (H, (int) (0.23f * (float) H));
    const int margin = (int) (0.08f * (float) W);
    const juce::Rectangle<int> marks (margin, H - rowHeight, juce::jmax (0, W - 2 * margin), rowHeight);
    g.setColour (captionColour.darker (0.3f));

    if (slider.getName() == "Pan")
    {
        g.setFont (juce::Font ("Bold", 12.0f, juce::Font::bold).withPointHeight (0.5f * (float) caption));
        g.drawFittedText ("L", marks, juce::Justification::topLeft, 1, 0.5f);
        g.drawFittedText ("R", marks, juce::Justification::topRight, 1, 0.5f);
    }
    else
    {
        g.drawFittedText ("-", marks, juce::Justification::centredLeft, 1, 0.5f);
        g.drawFittedText ("+", marks, juce::Justification::centredRight, 1, 0.5f);
    }
}

// The value bubble always opens above, instead of the base look's four possible sides.
int KwCLAF_BandCtrlKnob::getSliderPopupPlacement (juce::Slider&)
{
    return juce::BubbleComponent::above;
}
