/*
 * Builds the master equaliser's six knobs, three band labels and power button, binds them to the
 * parameter tree and lays them out from the panel size. The constructor styles the controls and
 * syncs the knobs' enabled state to the button. setAttachments then binds everything and syncs
 * again, and the button's onClick keeps the knobs in sync after that. resized runs
 * resize_guiBounds first, which fills innerArea, knobRects, labelRects and powerBounds, and only
 * then applies those rectangles.
 */
#include "VuVOZIR2_3BandEqPanel.h"

#include "KwPanelGeometry.h"

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
}

VuVOZIR2_3BandEqPanel::VuVOZIR2_3BandEqPanel()
{
    const auto knobBackground = theme->getColour (2).darker (0.3f);

    for (size_t i = 0; i < eqKnobs.size(); ++i)
    {
        auto& knob = eqKnobs[i];
        addAndMakeVisible (knob);
        knob.setName (knobNames[i]);
        knob.setLookAndFeel (knobLook);
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
        // The arc runs clockwise from 1.2π (lower left) to 2.8π (lower right), a 1.6π sweep with
        // its gap at the bottom. stopAtEnd keeps a drag from wrapping past either end.
        knob.setRotaryParameters (1.2f * pi, 2.8f * pi, true);
        knob.setColour (juce::Slider::rotarySliderOutlineColourId, theme->getColour (2).brighter (0.06f));
        knob.setColour (juce::Slider::backgroundColourId, knobBackground);
        knob.setColour (juce::Slider::trackColourId, juce::Colour (0xffdddddd));
        knob.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffdddddd));
    }

    eqKnobs[0].setTooltip ("Low Freq :  adjusts cutoff frequency for low band");
    eqKnobs[1].setTooltip ("Low Gain :  sets the gain for low band");
    eqKnobs[2].setTooltip ("Mid Freq :  adjusts cutoff frequency for mid band");
    eqKnobs[3].setTooltip ("Mid Gain :  sets the gain for mid band");
    eqKnobs[4].setTooltip ("High Freq :  adjusts cutoff frequency for high band");
    eqKnobs[5].setTooltip ("High Gain :  sets the gain for high band");

    for (size_t i = 0; i < bandLabels.size(); ++i)
    {
        auto& label = bandLabels[i];
        addAndMakeVisible (label);
        label.setText (bandNames[i], juce::dontSendNotification);
        label.setEditable (false, false, false);
        label.setLookAndFeel (labelLook);
        label.setJustificationType (juce::Justification::centred);
        label.setColour (juce::Label::textColourId, juce::Colour (0xff757575));
        label.setColour (juce::Label::backgroundColourId, knobBackground);
    }

    addAndMakeVisible (powerButton);
    powerButton.setButtonText ("Power");
    powerButton.setLookAndFeel (powerLook);
    powerButton.setClickingTogglesState (true);
    powerButton.setTooltip ("EQ On/Off  :");
    powerButton.setColour (juce::TextButton::buttonOnColourId, theme->getColour (0).brighter (0.01f));
    powerButton.setColour (juce::TextButton::buttonColourId, theme->getColour (5));
    powerButton.setColour (juce::TextButton::textColourOffId, theme->getColour (0).brighter (0.3f));
    powerButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffdddddd));
    // The attachment moves the button with a click notification, so host changes land here too.
    powerButton.onClick = [this] { handlePanelOnOffState(); };

    // A TextButton starts untoggled, so the knobs start disabled until an attachment restores the
    // stored power state.
    handlePanelOnOffState();
}

VuVOZIR2_3BandEqPanel::~VuVOZIR2_3BandEqPanel()
{
    // The attachments hold references to the controls, so they are released before the member
    // controls are destroyed.
    powerAttachment.reset();
    sliderAttachments.clear();
}

void VuVOZIR2_3BandEqPanel::setAttachments (juce::AudioProcessorValueTreeState& apvts)
{
    const std::array<const char*, 6> ids { "eq_low_freq", "eq_low_gain", "eq_mid_freq",
                                           "eq_mid_gain", "eq_high_freq", "eq_high_gain" };
    // ids matches eqKnobs by index, in the same low, mid, high, frequency-then-gain order as
    // knobNames.
    for (size_t i = 0; i < eqKnobs.size(); ++i)
        sliderAttachments.add (new juce::AudioProcessorValueTreeState::SliderAttachment (apvts, ids[i], eqKnobs[i]));
    powerAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (apvts, "eq_onoff",
                                                                                              powerButton);
    // An attachment that finds the button already in the stored state sends no click.
    handlePanelOnOffState();
}

void VuVOZIR2_3BandEqPanel::handlePanelOnOffState()
{
    // Only the knobs follow the power state. The labels and the button itself stay enabled so the
    // equaliser can be switched back on.
    const bool on = powerButton.getToggleState();
    for (auto& knob : eqKnobs)
        knob.setEnabled (on);
}

void VuVOZIR2_3BandEqPanel::setPopupState (bool on, juce::Component* popupParent)
{
    // The same flag turns on both the drag popup and the hover popup. 2000 is the hover popup's
    // timeout in milliseconds.
    for (auto& knob : eqKnobs)
        knob.setPopupDisplayEnabled (on, on, popupParent, 2000);
}

void VuVOZIR2_3BandEqPanel::paint (juce::Graphics& g)
{
    // The whole panel is filled first, then the darker rounded field is drawn over it in the
    // knobs' background colour.
    g.fillAll (theme->getColour (4));
    g.setColour (theme->getColour (2).darker (0.3f));
    g.fillRoundedRectangle (innerArea, 4.0f);
}

void VuVOZIR2_3BandEqPanel::resized()
{
    resize_guiBounds();
    for (size_t i = 0; i < eqKnobs.size(); ++i)
        eqKnobs[i].setBounds (knobRects[i]);
    for (size_t i = 0; i < bandLabels.size(); ++i)
        bandLabels[i].setBounds (labelRects[i]);
    powerButton.setBounds (powerBounds);
}

void VuVOZIR2_3BandEqPanel::resize_guiBounds()
{
    using G = KwPanelGeometry;
    guiBounds = getLocalBounds();
    guiBoundsF = guiBounds.toFloat();

    const auto panel = G::panelArea ((float) getWidth(), (float) getHeight());
    innerArea = panel.reduced (G::innerMargin (0.003f, panel.getWidth()));
    // The field reaches up to y = 1, its bottom staying where it is.
    const float bottom = innerArea.getBottom();
    // If the bottom lies above y = 1, for example at 0.5, the field collapses to zero height at
    // that bottom instead of getting a negative height.
    innerArea = bottom < 1.0f ? innerArea.withY (bottom).withHeight (0.0f) : innerArea.withTop (1.0f);

    // o is a 3.5% margin of the field's height. Y3, W3 and H3 are the content box's top, width and
    // height once o is taken off each side. For example, a height of 200 gives o = 7, Y3 = 8 and
    // H3 = 186.
    const float o = 0.035f * innerArea.getHeight();
    const int Y3 = juce::roundToInt (1.0f + o);
    const int W3 = juce::roundToInt (juce::jmax (0.0f, innerArea.getWidth() - 2.0f * o));
    const int H3 = juce::roundToInt (juce::jmax (0.0f, innerArea.getHeight() - 2.0f * o));

    // The top 31% of H3 goes to the label row, capped at H3. The knobs take what remains less a
    // further 5% of it, and clamping at zero keeps small sizes from going negative.
    const int lh = juce::jmin (H3, G::trunc (0.31f, (float) H3));
    const int kh = juce::jmax (0, (H3 - lh) - G::trunc (0.05f, (float) (H3 - lh)));

    // kw is the width of one band's knob pair. pairGap separates a band's two knobs and bandGap
    // separates the bands, and each knob gets half of kw once pairGap is removed.
    const int kw = juce::jmax (0, G::trunc (0.29f, (float) W3));
    const int pairGap = G::trunc (0.05f, (float) kw);
    const int bandGap = G::trunc (0.115f, (float) kw);
    const int knobWidth = G::trunc (0.5f, (float) juce::jmax (0, kw - pairGap));

    // The row starts at half the width left over after three pairs and two band gaps, measured
    // from innerArea's left, so the row is centred.
    int x = (int) ((float) G::trunc (0.5f, (float) (W3 - 3 * kw - 2 * bandGap)) + innerArea.getX());
    for (size_t i = 0; i < knobRects.size(); ++i)
    {
        // Odd indices are the second knob of a band and follow after pairGap. Even indices start a
        // new band after bandGap, so index 1 gets pairGap and index 2 gets bandGap.
        if (i > 0)
            x = knobRects[i - 1].getRight() + (i % 2 == 1 ? pairGap : bandGap);
        knobRects[i] = { x, Y3 + lh, knobWidth, kh };
    }

    // left and right are the empty margins beside the row. When the right margin is larger, every
    // knob moves right by half the difference plus one pixel to even out the margins.
    const int left = (int) ((float) knobRects[0].getX() - innerArea.getX());
    const int right = (int) (innerArea.getRight() - (float) knobRects[5].getRight());
    if (right - left > 0)
        for (auto& r : knobRects)
            r.translate (G::trunc (0.5f, (float) (right - left)) + 1, 0);

    // Each band icon spans the width of a knob pair less 20% of it on each side. Its height is the
    // label row less 2 px, or 0 once the row is under 3 px.
    const int span = juce::jmax (0, knobRects[1].getRight() - knobRects[0].getX());
    const int iconWidth = juce::jmax (0, span - 2 * G::trunc (0.2f, (float) span));
    const int iconHeight = lh < 3 ? 0 : lh - 2;
    for (size_t i = 0; i < labelRects.size(); ++i)
    {
        const auto& first = knobRects[2 * i];
        const auto& second = knobRects[2 * i + 1];
        // Each label is centred between its band's first knob's left edge and its second knob's
        // right edge.
        const int centre = first.getX() + G::trunc (0.5f, (float) (second.getRight() - first.getX()));
        labelRects[i] = { centre - iconWidth / 2, Y3 + 1, iconWidth, iconHeight };
    }

    // The power button is a square 90% as tall as the first label. It sits at that label's top and
    // is inset from innerArea's left by 15% of its side.
    const int side = juce::jmax (0, G::trunc (0.9f, (float) labelRects[0].getHeight()));
    powerBounds = { (int) (innerArea.getX() + (float) G::trunc (0.15f, (float) side)), labelRects[0].getY(), side, side };
}
