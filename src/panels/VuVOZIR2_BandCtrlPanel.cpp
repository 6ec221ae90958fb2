/*
 * Builds one band's control strip: four knobs, four toggles, a title, a lock button and the band's
 * stereo meter unit. The band index picks the title and the parameter prefix, and setAttachments
 * binds each control to the prefix plus its own suffix. resized calls resize_guiBounds to compute
 * every rectangle from the current size and then applies them. paint fills the panel and the knob
 * area those rectangles describe.
 */
#include "VuVOZIR2_BandCtrlPanel.h"

#include "KwStripControls.h"

// band indexes titles and paramPrefixes, which have three entries each, so it must be 0, 1 or 2.
VuVOZIR2_BandCtrlPanel::VuVOZIR2_BandCtrlPanel (int bandIndex, KwMeterLevel& left, KwMeterLevel& right, bool locked)
    : band (bandIndex), leftMeter (left), rightMeter (right), meterUnit (leftMeter, rightMeter)
{
    for (size_t k = 0; k < knobs.size(); ++k)
        KwStripControls::setUpKnob (*this, knobs[k], *knobLook, knobNames[k]);

    knobs[inputKnob].setTooltip ("Input Volume :  sets the input volume of this band process");
    knobs[widthKnob].setTooltip ("Stereo Width  :  controls stereo width (0~200%, 0 = mono, 100 = normal)");
    knobs[panKnob].setTooltip ("Pan  :  controls the pan position of this band");
    knobs[outputKnob].setTooltip ("Output Volume :  sets the output volume of this band process");

    KwStripControls::setUpToggle (*this, limButton, *buttonLook, "Limiter On/Off  :  toggles limiter on/off");
    KwStripControls::setUpToggle (*this, muteButton, *buttonLook,
                                  "Mute On/Off  :  if mute is active, output of this band will be muted");
    KwStripControls::setUpToggle (*this, soloButton, *buttonLook,
                                  "Solo On/Off  :  turn on this, other 2 bands will be muted");
    KwStripControls::setUpToggle (*this, bypassButton, *buttonLook,
                                  "Bypass On/Off  :  turn on this, this band process will be bypassed");

    KwStripControls::setUpTitle (*this, titleLabel, *labelLook, titles[(size_t) band]);

    KwStripControls::setUpLock (*this, lockButton, *lockLook,
                                "Band Control Lock Button  :  if lock is active, input, width, pan and output "
                                "parameters will be fixed when new preset is loaded",
                                band, locked);

    addAndMakeVisible (meterUnit);
    meterUnit.setOutlineColour (theme->getColour (2).darker (0.7f));
}

VuVOZIR2_BandCtrlPanel::~VuVOZIR2_BandCtrlPanel()
{
    // Bindings go before any control they bind.
    buttonAttachments.clear();
    sliderAttachments.clear();
}

void VuVOZIR2_BandCtrlPanel::setAttachments (juce::AudioProcessorValueTreeState& apvts)
{
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    const auto& prefix = getParamPrefix();

    // The suffixes follow KnobIndex order, so for band 0 the Input knob binds to
    // "low_bandctrl_in".
    const std::array<const char*, numKnobs> knobSuffixes { "in", "wid", "pan", "out" };
    for (size_t k = 0; k < knobs.size(); ++k)
        sliderAttachments.add (new SliderAttachment (apvts, prefix + knobSuffixes[k], knobs[k]));

    // For example, the mid band's limiter toggle binds to "mid_bandctrl_lim".
    buttonAttachments.add (new ButtonAttachment (apvts, prefix + "lim", limButton));
    buttonAttachments.add (new ButtonAttachment (apvts, prefix + "mute", muteButton));
    buttonAttachments.add (new ButtonAttachment (apvts, prefix + "solo", soloButton));
    buttonAttachments.add (new ButtonAttachment (apvts, prefix + "byp", bypassButton));
}

void VuVOZIR2_BandCtrlPanel::setLocked (bool locked)
{
    lockButton.setToggleState (locked, juce::dontSendNotification);
}

void VuVOZIR2_BandCtrlPanel::setPopupState (bool on, juce::Component* popupParent)
{
    // The same flag enables both the drag popup and the hover popup. 2000 is the hover timeout in
    // milliseconds.
    for (auto& knob : knobs)
        knob.setPopupDisplayEnabled (on, on, popupParent, 2000);
}

void VuVOZIR2_BandCtrlPanel::paint (juce::Graphics& g)
{
    g.fillAll (theme->getColour (1));
    g.setColour (theme->getColour (2).darker (0.2f));
    g.fillRect (knobArea);
}

void VuVOZIR2_BandCtrlPanel::resized()
{
    resize_guiBounds();
    for (size_t k = 0; k < knobs.size(); ++k)
        knobs[k].setBounds (knobBounds[k]);
    titleLabel.setBounds (titleBounds);
    lockButton.setBounds (lockBounds);
    muteButton.setBounds (toggleBounds[1]);
    soloButton.setBounds (toggleBounds[2]);
    bypassButton.setBounds (toggleBounds[3]);
    meterUnit.setBounds (meterBounds);
}

void VuVOZIR2_BandCtrlPanel::resize_guiBounds()
{
    guiBounds = getLocalBounds();
    guiBoundsF = guiBounds.toFloat();

    const int w = getWidth();
    const int h = getHeight();
    // iw and ih are the size less a one-pixel border on each side. They drop to 0 once a side is
    // under 3 px, for example when w = 2.
    const int iw = w < 3 ? 0 : w - 2;
    const int ih = h < 3 ? 0 : h - 2;

    // The meter column on the right takes 15% of iw, v is the width left for the controls, and the
    // header row takes 27% of ih. For w = 402, iw = 400, meterWidth = 60 and v = 340.
    const int meterWidth = (int) (0.15f * (float) iw);
    const int v = iw - meterWidth;
    const int top = (int) (0.27f * (float) ih);

    knobArea = { 1, top + 1, v, ih - top };
    topArea = { 1, 1, v, top };

    // With v = 340, knobWidth = 76 and gap = 6. That gives firstX = (int)((340 − 304 − 18) × 0.5)
    // = 9, which centres the four knobs and three gaps.
    const int knobWidth = (int) (0.225f * (float) v);
    const int gap = juce::jmax (1, (int) (0.085f * (float) knobWidth));
    // The knobs start below the knob area's top by 21% of the header height. This offset is at
    // least 1 px and never more than the knob area's height.
    const int offset = juce::jmin (ih - top, juce::jmax (1, (int) (0.21f * (float) top)));
    const int firstX = (int) ((float) (v - 4 * knobWidth - 3 * gap) * 0.5f);
    for (int k = 0; k < numKnobs; ++k)
        knobBounds[(size_t) k] = { firstX + k * (knobWidth + gap), top + 1 + offset, knobWidth,
                                   juce::jmax (0, ih - top - offset) };

    // The title, lock and toggle row is the header height less 10% and one more pixel, and
    // anything under 1 becomes 0. For ih = 400, top = 108 and rowHeight = 108 − 10 − 1 = 97.
    int rowHeight = top - (int) (0.1f * (float) top) - 1;
    if (rowHeight < 1)
        rowHeight = 0;
    const int titleWidth = (int) (0.33f * (float) v);
    titleBounds = { 1, 0, titleWidth, rowHeight };

    // The lock is a square inset by 10% of the row height on every side. A row of 97 gives an
    // inset of 9 and a side of 79.
    const int lockInset = (int) (0.1f * (float) rowHeight);
    const int lockSide = juce::jmax (0, rowHeight - 2 * lockInset);
    lockBounds = { 1 + titleWidth + (int) (0.01f * (float) titleWidth) + lockInset, lockInset, lockSide, lockSide };

    // M, S and B are centred in the room right of the lock's region.
    const int rest = v - titleWidth;
    // Worked through for v = 340: titleWidth = 112 and rest = 228. Then lockRegion = 63, q0 = 165,
    // lead = 21 and q = 144. That gives toggleWidth = 43, spacing = 4 and shift = (int)((144 − 129
    // − 8) × 0.5) = 3.
    const int lockRegion = (int) (0.28f * (float) rest);
    const int q0 = rest - lockRegion;
    const int lead = (int) (0.13f * (float) q0);
    const int q = q0 - lead;
    const int toggleWidth = (int) (0.3f * (float) q);
    const int spacing = juce::jmax (1, (int) (0.03f * (float) q));
    const int shift = (int) ((float) (q - 3 * toggleWidth - 2 * spacing) * 0.5f);

    // Slot 0 spans the lock region. Slots 1 to 3 step by toggleWidth plus spacing after lead, so
    // with the numbers above slot 1 starts at 1 + 112 + 63 + 21 + 3 = 200.
    toggleBounds[0] = { 1 + titleWidth + shift, 0, juce::jmax (0, lockRegion), rowHeight };
    for (int i = 1; i < 4; ++i)
        toggleBounds[(size_t) i] = { 1 + titleWidth + lockRegion + lead + (i - 1) * (toggleWidth + spacing) + shift, 0,
                                     juce::jmax (0, toggleWidth), rowHeight };

    // The meter is inset from its column's left by 13.5% of the column width. A width of 60 gives
    // an inset of 8, so meterBounds starts at x = 349 and is 52 px wide.
    const int meterInset = (int) (0.135f * (float) meterWidth);
    meterBounds = { v + 1 + meterInset, 1, meterWidth - meterInset, ih };
}
