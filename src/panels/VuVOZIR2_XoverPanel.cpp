/*
 * Builds the crossover strip: a rotary knob for each of the low/mid and mid/high points, a name
 * label and a frequency read-out for each, and a modulation-slot panel beside each knob.
 * setAttachments binds the knobs and slots to the parameter tree, and every knob change rewrites
 * its own read-out through frequencyText. resize_guiBounds works out the body, the diagram path
 * and every child rectangle from the component size. resized then applies them, and paint draws
 * the body and the diagram beneath the children.
 */
#include "VuVOZIR2_XoverPanel.h"

#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
// These are passed as the band argument when the slots of the low/mid and mid/high points are
// bound.
constexpr int lowMidBandCode = 98;
constexpr int midHighBandCode = 99;
} // namespace

VuVOZIR2_XoverPanel::VuVOZIR2_XoverPanel()
{
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        auto& knob = knobs[i];
        addAndMakeVisible (knob);
        knob.setLookAndFeel (knobLook);
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
        // The knob turns from 1.2π to 2.8π, a sweep of 1.6π (288°), and stops at both ends instead
        // of wrapping around.
        knob.setRotaryParameters (1.2f * pi, 2.8f * pi, true);
        knob.setColour (juce::Slider::rotarySliderOutlineColourId, theme->getColour (2).brighter (0.2f));
        knob.setColour (juce::Slider::backgroundColourId, theme->getColour (2).darker (0.1f));
        knob.setColour (juce::Slider::trackColourId, juce::Colour (0xffeeeeee));
        knob.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffdddddd));
        // Because i is captured by value, each knob rewrites only its own read-out.
        knob.onValueChange = [this, i] { updateReadout ((int) i); };
    }

    knobs[0].setTooltip ("CrossOver Frequency(Low/Mid)  :  sets the vrossover frequency");
    knobs[1].setTooltip ("CrossOver Frequency(Mid/High)  :  sets the vrossover frequency");

    const std::array<const char*, 2> nameTexts { "Low/Mid", "Mid/High" };
    // These are placeholders until setAttachments calls updateReadout; they lie close to what
    // frequencyText gives at the 0.5 default.
    const std::array<const char*, 2> readoutTexts { "254.9Hz", "4427.1Hz" };
    for (size_t i = 0; i < 2; ++i)
    {
        for (auto [label, text] : { std::pair { &names[i], nameTexts[i] }, { &readouts[i], readoutTexts[i] } })
        {
            addAndMakeVisible (*label);
            label->setText (text, juce::dontSendNotification);
            label->setLookAndFeel (labelLook);
            label->setEditable (false, false, false);
            label->setInterceptsMouseClicks (false, false);
            label->setJustificationType (juce::Justification::centred);
            label->setColour (juce::Label::textColourId, juce::Colour (0xff909090));
            label->setColour (juce::Label::backgroundColourId, theme->getColour (2).darker (0.1f));
        }
        // The read-outs are restyled after the shared loop, so only they get the darker
        // background.
        readouts[i].setColour (juce::Label::backgroundColourId, theme->getColour (2).darker (0.35f));
    }

    for (auto& panel : slotPanels)
        addAndMakeVisible (panel);
}

void VuVOZIR2_XoverPanel::setAttachments (juce::AudioProcessorValueTreeState& apvts)
{
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    // The ids must match rows of the parameter profile, and the attachments stay in
    // sliderAttachments for the panel's lifetime.
    sliderAttachments.add (new SliderAttachment (apvts, "xover_lowmid", knobs[0]));
    sliderAttachments.add (new SliderAttachment (apvts, "xover_midhigh", knobs[1]));

    for (int slot = 0; slot < 2; ++slot)
    {
        slotPanels[0].slots[(size_t) slot].setAttachments (apvts, lowMidBandCode, slot, 0, 0);
        slotPanels[1].slots[(size_t) slot].setAttachments (apvts, midHighBandCode, slot, 0, 0);
    }

    // A stored value equal to the knob's own sends no change: show it anyway.
    updateReadout (0);
    updateReadout (1);
}

juce::String VuVOZIR2_XoverPanel::frequencyText (int point, double v)
{
    // 50 * 26^v Hz and 1400 * 10^v Hz, the engine's crossover laws.
    const float x = (float) v;
    const float frequency = point == 0 ? std::exp (3.2580967f * x + 3.912023f) : std::exp (2.3025856f * x + 7.2442274f);
    // Flooring keeps two decimals without rounding up: v = 0.5 for point 0 gives 50·√26 ≈ 254.950,
    // shown as 254.95 Hz.
    const float hundredths = std::floor (100.0f * frequency) * 0.01f;
    return juce::String (hundredths) + " Hz";
}

void VuVOZIR2_XoverPanel::updateReadout (int point)
{
    readouts[(size_t) point].setText (frequencyText (point, knobs[(size_t) point].getValue()), juce::dontSendNotification);
}

void VuVOZIR2_XoverPanel::paint (juce::Graphics& g)
{
    g.fillAll (theme->getColour (0));
    // Drawing runs in this order: the strip colour, the filled body, its outline, then the
    // diagram; the children paint over all of these.
    g.setColour (theme->getColour (2).darker (0.1f));
    g.fillRoundedRectangle (bodyArea, 4.0f);
    g.setColour (theme->getColour (2).brighter (0.05f));
    g.drawRoundedRectangle (bodyArea, 4.0f, 1.0f);
    g.setColour (juce::Colour (0xff909090));
    g.strokePath (diagram,
                  juce::PathStrokeType (diagramThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void VuVOZIR2_XoverPanel::resized()
{
    resize_guiBounds();
    for (size_t i = 0; i < 2; ++i)
    {
        knobs[i].setBounds (knobBounds[i]);
        readouts[i].setBounds (readoutBounds[i]);
        names[i].setBounds (nameBounds[i]);
    }
}

void VuVOZIR2_XoverPanel::resize_guiBounds()
{
    guiBounds = getLocalBounds();
    guiBoundsF = guiBounds.toFloat();

    const int W = getWidth();
    const int H = getHeight();
    const float w = (float) W;
    const float h = (float) H;
    const auto trunc = [] (float fraction, float value) { return (int) (fraction * value); };

    // The margin follows the height but stays between 1 and 3 pixels: h = 50 gives m = 1.5.
    const float m = juce::jlimit (1.0f, 3.0f, 0.03f * h);
    const float iw = w - 2.0f * m;
    const float ih = h - 2.0f * m;
    // The body leaves one more margin at the bottom; jmin keeps bh from going below zero when the
    // inner height is smaller than m.
    const float bh = ih - juce::jmin (ih, m);
    bodyArea = { m, m, juce::jmax (0.0f, iw), juce::jmax (0.0f, bh) };

    // Two crossings along a top line: each an X between the line and the bottom edge.
    const float f = 0.332f * iw;
    const float f2 = iw - f;
    // g is half the width of each X. With w = 300 and h = 50, iw = 297, the crossings centre on x
    // ≈ 98.6 and 198.4, each 17.8 wide, and the top line sits at e ≈ 8.2.
    const float g = 0.03f * iw;
    const float e = 0.18f * bh;
    const float B = bh + m;
    diagram.clear();
    diagram.startNewSubPath (m, e);
    diagram.lineTo (f - g, e);
    diagram.lineTo (f + g, B);
    // A new subpath draws the other stroke of the X, so the two diagonals cross instead of
    // joining.
    diagram.startNewSubPath (f - g, B);
    diagram.lineTo (f + g, e);
    diagram.lineTo (f2 - g, e);
    diagram.lineTo (f2 + g, B);
    diagram.startNewSubPath (f2 - g, B);
    diagram.lineTo (f2 + g, e);
    diagram.lineTo (m + iw, e);
    diagramThickness = juce::jlimit (1.0f, 2.5f, 0.027f * h);

    const int a4 = trunc (0.04f, w);
    // Knobs are square, running from 12.5% of the height below the top line down to 93% of the
    // height. If that order flips, side becomes 0 and knobY takes the higher edge.
    const int y0 = (int) ((float) trunc (0.125f, h) + e);
    const int y93 = trunc (0.93f, h);
    const int side = juce::jmax (0, y93 - y0);
    const int knobY = juce::jmin (y0, y93);
    // Knob 0 ends a4 to the left of the first crossing, and knob 1 starts a4 to the right of the
    // second: w = 300, h = 50 gives side 32, x = 54 and x = 210.
    knobBounds[0] = { (int) f - side - a4, knobY, side, side };
    knobBounds[1] = { (int) f2 + a4, knobY, side, side };

    const int x1 = (int) (f + (float) trunc (0.05f, w));
    const int x2 = (int) (f2 - (float) trunc (0.05f, w));
    const int nameTop = (int) e + trunc (0.25f, h);
    const int nameBottom = (int) B - trunc (0.14f, h);
    const int nameGap = trunc (0.02f, w);
    // The names share the space between the crossings, each taking half of what the gap leaves.
    const int nameWidth = juce::jmax (0, (int) ((float) (x2 - x1 - nameGap) * 0.5f));
    const int nameY = juce::jmin (nameTop, nameBottom);
    const int nameHeight = juce::jmax (0, nameBottom - nameTop);
    nameBounds[0] = { x1, nameY, nameWidth, nameHeight };
    nameBounds[1] = { x1 + nameGap + nameWidth, nameY, nameWidth, nameHeight };

    const int q3 = trunc (0.03f, w);
    const int top = (int) (e + (float) trunc (0.196f, h));
    const int bottom = (int) (B - (float) trunc (0.1f, h));
    const int height = juce::jmax (0, bottom - top);
    // Outside each knob, span is split: a quarter goes to the slot panel and the rest to the
    // read-out. Knob 0 at x = 54 with q3 = 9 gives span 36, Q = 9 and readoutWidth 27.
    const int span = knobBounds[0].getX() - 2 * q3;
    const int Q = juce::jmax (0, trunc (0.25f, (float) span));
    const int readoutWidth = juce::jmax (0, span - Q);
    readoutBounds[0] = { q3, top, readoutWidth, height };
    // Read-out 1 mirrors read-out 0 and leaves room Q for its slot panel next to knob 1.
    readoutBounds[1] = { knobBounds[1].getRight() + trunc (0.025f, w) + Q, top, readoutWidth, height };

    // The slot panels get their bounds here, not in resized. Each sits 30% of Q outside its knob:
    // panel 0 lands at x = 54 − 9 − 2 = 43 in the example above.
    slotPanels[0].setBounds (knobBounds[0].getX() - Q - trunc (0.3f, (float) Q), top, Q, height);
    slotPanels[1].setBounds (knobBounds[1].getRight() + trunc (0.3f, (float) Q), top, Q, height);
}
