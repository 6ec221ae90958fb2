/*
 * Builds the four rotary macro knobs with the macro look and theme colours and binds them to
 * "macro1" to "macro4". resize_guiBounds() takes the frames from ModPanelFrame::layOut and puts
 * one centred row of cells inside the inner frame. resized() places the knobs from those cells,
 * and paint() draws the stored frames.
 */
#include "MacroPanel.h"

#include "ModPanelFrame.h"

MacroPanel::MacroPanel()
{
    for (int k = 0; k < numMacros; ++k)
    {
        auto& knob = knobs[(size_t) k];
        addAndMakeVisible (knob);
        knob.setName (knobNames[(size_t) k]);
        knob.setLookAndFeel (macroLook);
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
        // This uses the same rotary arc constants from the base class that
        // ModPanelFrame::setUpKnob gives the LFO knobs.
        knob.setRotaryParameters (knobRotaryStart, knobRotaryEnd, true);
        knob.setColour (juce::Slider::rotarySliderOutlineColourId, theme->getColour (2).brighter (0.15f));
        knob.setColour (juce::Slider::backgroundColourId, theme->getColour (4).brighter (0.07f));
        knob.setColour (juce::Slider::trackColourId, theme->getColour (17));
        knob.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffdddddd));
        knob.setTooltip ("Macro Knob" + juce::String (k + 1));
    }
}

MacroPanel::~MacroPanel() = default;

void MacroPanel::setAttachments (juce::AudioProcessorValueTreeState& apvts)
{
    for (int k = 0; k < numMacros; ++k)
        sliderAttachments.add (new juce::AudioProcessorValueTreeState::SliderAttachment (
            apvts, "macro" + juce::String (k + 1), knobs[(size_t) k]));
}

void MacroPanel::resize_guiBounds()
{
    guiBounds = getLocalBounds();
    guiBoundsF = guiBounds.toFloat();

    const auto frames = ModPanelFrame::layOut (getWidth(), getHeight());
    outerFrame = frames.outer;
    innerFrame = frames.inner;

    const auto iw = innerFrame.getWidth();
    const auto ih = innerFrame.getHeight();
    const auto d = 0.07f * ih;
    const auto e = 0.01f * iw;
    // For a 200 x 100 inner frame: e = 2, span = 196, kw = 41, kg = 5, d = 7, kh = 86. The row is
    // 4·41 + 3·5 = 179 px wide, so the first cell starts (int) 8.5 = 8 px after round(2 + inner
    // x).
    const auto span = juce::roundToInt (juce::jmax (iw - 2.0f * e, 0.0f));
    const auto kw = juce::jmax ((int) (0.21f * (float) span), 0);
    const auto kg = (int) (0.13f * (float) kw);
    const auto kh = juce::roundToInt (juce::jmax (ih - 2.0f * d, 0.0f));

    // One row of four, centred in the inner frame.
    juce::Rectangle<int> cell ((int) ((float) (span - 4 * kw - 3 * kg) * 0.5f) + juce::roundToInt (e + innerFrame.getX()),
                               juce::roundToInt (d + innerFrame.getY()), kw, kh);
    knobCells.clear();
    for (int k = 0; k < numMacros; ++k)
    {
        // addWithoutMerging skips empty cells, so a zero-width layout can leave fewer than four
        // entries.
        knobCells.addWithoutMerging (cell);
        cell.translate (kw + kg, 0);
    }
}

void MacroPanel::resized()
{
    resize_guiBounds();
    for (int k = 0; k < numMacros; ++k)
        knobs[(size_t) k].setBounds (k < knobCells.getNumRectangles() ? knobCells.getRectangle (k)
                                                                        : juce::Rectangle<int>());
}

void MacroPanel::paint (juce::Graphics& g)
{
    ModPanelFrame::paint (g, *theme, outerFrame, innerFrame);
}
