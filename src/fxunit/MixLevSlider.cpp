/*
 * Lays out and binds the dry/wet fader of an effect unit. The constructor styles the fader, its
 * label and the two slot knobs, and setAttachments ties them to the parameters of one band and
 * unit. resized places each child from bounds that resize_guiBounds works out from the current
 * size.
 */
#include "MixLevSlider.h"

#include "FxUnitParameterIds.h"

MixLevSlider::MixLevSlider()
{
    addAndMakeVisible (mixSlider);
    mixSlider.setName ("Mix/Lev");
    mixSlider.setTooltip ("Dry/Wet Mix Control :  controls the mix balance of dry and wet signal,  all the way "
                          "down = dry only,  all the way up = wet only");
    mixSlider.setLookAndFeel (&faderLook.get());
    mixSlider.setSliderStyle (juce::Slider::LinearVertical);
    mixSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
    mixSlider.setColour (juce::Slider::backgroundColourId, theme->getColour (2));
    mixSlider.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xff232323));
    mixSlider.setColour (juce::Slider::trackColourId, juce::Colours::skyblue);
    mixSlider.setColour (juce::Slider::thumbColourId, juce::Colours::skyblue);

    addAndMakeVisible (modSlot1);
    addAndMakeVisible (modSlot2);
    addAndMakeVisible (mixLabel);
    mixLabel.setText ("Mix", juce::dontSendNotification);
    mixLabel.setEditable (false, false, false);
    mixLabel.setLookAndFeel (&labelLook.get());
    mixLabel.setJustificationType (juce::Justification::centred);
    mixLabel.setColour (juce::Label::textColourId, juce::Colour (0xffdddddd));
    mixLabel.setColour (juce::Label::backgroundColourId, theme->getColour (2));
}

MixLevSlider::~MixLevSlider()
{
    // The attachment is dropped first, while the slider it drives still exists. The look-and-feels
    // are then detached so that neither child points into the shared look objects as members are
    // destroyed.
    mixAttachment.reset();
    mixLabel.setLookAndFeel (nullptr);
    mixSlider.setLookAndFeel (nullptr);
}

juce::String MixLevSlider::mixParameterId (int band, int unit)
{
    return kw::fxunitid::mixId (band, unit);
}

void MixLevSlider::setAttachments (juce::AudioProcessorValueTreeState& state, int band, int unit)
{
    // The old attachment lets go of the slider before a new one binds it, so rebinding to another
    // band or unit never leaves two attachments on one fader.
    mixAttachment.reset();
    mixAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        state, mixParameterId (band, unit), mixSlider);
    // Control index 4 comes after the unit's knob indices 0 to 3 and stands for the mix. The last
    // argument picks the slot.
    modSlot1.setAttachments (state, band, unit, 4, 0);
    modSlot2.setAttachments (state, band, unit, 4, 1);
}

void MixLevSlider::paint (juce::Graphics& g)
{
    g.fillAll (theme->getColour (2));
}

void MixLevSlider::resize_guiBounds()
{
    const int w = getWidth();
    const int h = getHeight();
    guiBounds = { 0, 0, w, h };
    guiBoundsF = guiBounds.toFloat();

    // The slot strip is 22% of the height, and never more than the whole height.
    const int strip = juce::jmin (h, (int) (0.22f * (float) h));
    // The largest side that still leaves the two squares apart.
    int side = strip;
    // For w = 40 and h = 100, strip = 22. The loop shrinks the side from 22 to 19, the first value
    // with 2 × side below 39, so the squares sit at x = 0 and x = 21 with a gap between them.
    while (side > 0 && 2 * side >= w - 1)
        --side;
    slotBounds.clearQuick();
    slotBounds.add ({ 0, h - side, side, side });
    slotBounds.add ({ w - side, h - side, side, side });

    const int labelHeight = (int) (0.13f * (float) h);
    labelBounds = { 0, 0, w, labelHeight };
    const int above = h - strip;
    // Keeps a gap of 3% of the space above the strip. For h = 100, above = 78 and bottom = 76.
    const int bottom = juce::jmax (0, above - (int) (0.03f * (float) above));
    // The fader starts one pixel under the label. When the label reaches the bottom, top equals
    // bottom and the fader gets zero height instead of a negative one. For h = 100 the label is 13
    // high, so the fader runs from 14 to 76.
    const int top = labelHeight < bottom ? labelHeight + 1 : bottom;
    sliderBounds = { 0, top, w, bottom - top };
}

void MixLevSlider::resized()
{
    resize_guiBounds();
    mixSlider.setBounds (sliderBounds);
    modSlot1.setBounds (slotBounds[0]);
    modSlot2.setBounds (slotBounds[1]);
    mixLabel.setBounds (labelBounds);
}
