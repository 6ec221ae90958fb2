/*
 * A panel with one rotary knob bound to a unit's knob parameter and two modulation slots below it.
 * setAttachments binds the knob and both slots for a band, unit and knob; resized lays out the
 * knob at the top and the two square slots side by side beneath it.
 */
#include "FxKnobPanel.h"

#include "FxUnitParameterIds.h"

#include <cmath>

FxKnobPanel::FxKnobPanel()
{
    makePanelKnob (effectKnob, *fxKnobLook, "Test", "FX Knob  :  ", false, nullptr);
    const auto background = theme->getColour (2);
    effectKnob.setColour (juce::Slider::backgroundColourId, background);
    effectKnob.setColour (juce::Slider::trackColourId, juce::Colours::skyblue);
    effectKnob.setColour (juce::Slider::rotarySliderOutlineColourId, background.brighter (0.16f));
    effectKnob.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffececec));
    addAndMakeVisible (modSlot1);
    addAndMakeVisible (modSlot2);
}

FxKnobPanel::~FxKnobPanel()
{
    // The attachment goes first, while the knob it listens to still exists, and the knob then
    // drops its look-and-feel pointer.
    knobAttachment.reset();
    effectKnob.setLookAndFeel (nullptr);
}

juce::String FxKnobPanel::knobParameterId (int band, int unit, int knob)
{
    return kw::fxunitid::knobId (band, unit, knob);
}

void FxKnobPanel::setAttachments (juce::AudioProcessorValueTreeState& state, int band, int unit, int knob)
{
    // The old attachment is released before the new one is made, so two attachments never share
    // the knob.
    knobAttachment.reset();
    knobAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        state, knobParameterId (band, unit, knob), effectKnob);
    modSlot1.setAttachments (state, band, unit, knob, 0);
    modSlot2.setAttachments (state, band, unit, knob, 1);
}

void FxKnobPanel::paint (juce::Graphics& g)
{
    g.fillAll (theme->getColour (2));
}

void FxKnobPanel::resize_guiBounds()
{
    const int w = getWidth();
    const int h = getHeight();
    guiBounds = { 0, 0, w, h };
    guiBoundsF = guiBounds.toFloat();

    // The knob is as wide as the panel and 1.17 times as tall; the slots share the rest.
    const int knobHeight = (int) (1.17f * (float) w);
    knobBounds = { 0, 0, w, knobHeight };
    const int below = juce::jmax (0, h - 1 - knobHeight);
    const int usable = juce::jmax (0, below - 2 * (int) (0.15f * (float) below));
    const int side = juce::jmax (0, juce::jmin (usable, (int) std::ceil ((float) (w - 4) / 2.0f)));
    const int h2 = (int) (0.962f * (float) h);
    const int centre = juce::jmin (h2, knobHeight) + juce::jmax (h2 - knobHeight, 0) / 2;
    const int top = centre - side / 2;
    const int margin = (int) (0.5f * ((float) w - 2.1f * (float) side));
    // resized reads the slots at indices 0 and 1, so both are always added in this order.
    slotBounds.clearQuick();
    slotBounds.add ({ margin, top, side, side });
    slotBounds.add ({ w - margin - side, top, side, side });
}

void FxKnobPanel::resized()
{
    resize_guiBounds();
    effectKnob.setBounds (knobBounds);
    modSlot1.setBounds (slotBounds[0]);
    modSlot2.setBounds (slotBounds[1]);
}
