/*
 * Builds the master strip: three knobs, two toggles, a caption, a lock and the meter unit. The
 * constructor sets up the controls, and setAttachments binds them to parameters afterwards.
 * resized first runs resize_guiBounds, which derives every rectangle from the current size, then
 * applies those rectangles to the children. The first layout that can find the editor also gives
 * the knobs their popup parent.
 */
#include "VuVOZIR2_MasterCtrlPanel.h"

#include "KwStripControls.h"
#include "widgets/KwWindowLink.h"

VuVOZIR2_MasterCtrlPanel::VuVOZIR2_MasterCtrlPanel (KwMeterLevel& meterLeft, KwMeterLevel& meterRight, bool locked)
    : leftMeter (meterLeft), rightMeter (meterRight), meterUnit (leftMeter, rightMeter)
{
    // Each knob is paired with its caption string, so one loop sets up all three the same way.
    for (auto [knob, name] : { std::pair { &inputKnob, &inputName }, { &panKnob, &panName }, { &outputKnob, &outputName } })
    {
        KwStripControls::setUpKnob (*this, *knob, *knobLook, *name);
        // A continuous 0..1 range whose middle, 0.5, is the starting value until an attachment
        // replaces it.
        knob->setRange (0.0, 1.0, 0.0);
        knob->setValue (0.5, juce::sendNotificationAsync);
    }

    inputKnob.setTooltip ("Input Volume :  sets the input volume of this band process");
    panKnob.setTooltip ("Pan  :  controls the pan position of this band");
    outputKnob.setTooltip ("Output Volume :  sets the output volume of this band process");

    KwStripControls::setUpToggle (*this, limButton, *buttonLook, "Limiter On/Off  :  ");
    KwStripControls::setUpToggle (*this, bypassButton, *buttonLook, "Bypass On/Off  :  ");
    KwStripControls::setUpTitle (*this, titleLabel, *labelLook, "Master");
    // Lock button tied to strip index 3 and started in the lock state passed in.
    KwStripControls::setUpLock (*this, lockButton, *lockLook,
                                "Master Control Lock Button  :  if lock is active, input, width, pan and output "
                                "parameters will be fixed when new preset ia loaded",
                                masterStrip, locked);

    addAndMakeVisible (meterUnit);
    meterUnit.setOutlineColour (theme->getColour (2).darker (0.7f));
}

VuVOZIR2_MasterCtrlPanel::~VuVOZIR2_MasterCtrlPanel()
{
    // Drops the bindings before any member is destroyed, so no attachment outlives the knob or
    // button it drives.
    buttonAttachments.clear();
    sliderAttachments.clear();
}

void VuVOZIR2_MasterCtrlPanel::setAttachments (juce::AudioProcessorValueTreeState& apvts)
{
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    sliderAttachments.add (new SliderAttachment (apvts, "master_bandctrl_in", inputKnob));
    sliderAttachments.add (new SliderAttachment (apvts, "master_bandctrl_pan", panKnob));
    sliderAttachments.add (new SliderAttachment (apvts, "master_bandctrl_out", outputKnob));
    buttonAttachments.add (new ButtonAttachment (apvts, "master_bandctrl_lim", limButton));
    buttonAttachments.add (new ButtonAttachment (apvts, "master_bandctrl_byp", bypassButton));
}

void VuVOZIR2_MasterCtrlPanel::setLocked (bool locked)
{
    lockButton.setToggleState (locked, juce::dontSendNotification);
}

void VuVOZIR2_MasterCtrlPanel::setPopupState (bool on, juce::Component* popupParent)
{
    for (auto* knob : { &inputKnob, &panKnob, &outputKnob })
        knob->setPopupDisplayEnabled (on, on, popupParent, 2000);
}

void VuVOZIR2_MasterCtrlPanel::paint (juce::Graphics& g)
{
    g.fillAll (theme->getColour (1));
    g.setColour (theme->getColour (2).darker (0.2f));
    g.fillRect (knobArea);
}

void VuVOZIR2_MasterCtrlPanel::resized()
{
    resize_guiBounds();
    inputKnob.setBounds (knobRects[0]);
    panKnob.setBounds (knobRects[1]);
    outputKnob.setBounds (knobRects[2]);
    titleLabel.setBounds (titleBounds);
    lockButton.setBounds (lockBounds);
    limButton.setBounds (toggleRects[0]);
    bypassButton.setBounds (toggleRects[1]);
    meterUnit.setBounds (meterArea);
}

void VuVOZIR2_MasterCtrlPanel::resize_guiBounds()
{
    guiBounds = getLocalBounds();
    guiBoundsF = guiBounds.toFloat();

    const int w = getWidth();
    const int h = getHeight();
    // A one-pixel border on each side; below 3 pixels the inner size is 0, so every rectangle
    // collapses to zero size.
    const int wI = w < 3 ? 0 : w - 2;
    const int hI = h < 3 ? 0 : h - 2;

    // Worked numbers for 202 x 102: wI 200, hI 100, a 30, so meterArea is {171,1,30,100}; b 27,
    // titleRow {1,1,170,27}, knobArea {1,28,170,73}.
    const int a = (int) (0.15f * (float) wI);
    meterArea = { 1 + wI - a, 1, a, hI };
    const int b = (int) (0.27f * (float) hI);
    titleRow = { 1, 1, wI - a, b };
    knobArea = { 1, 1 + b, wI - a, hI - b };

    // With knobArea 170 wide: kw 45, gap 9, top 5, x0 8, so the knobs sit at x 8, 62 and 116, each
    // 45 x 68 from y 33. x0 is measured from 0, not from knobArea's left edge.
    const int kw = juce::jmax (0, (int) (0.265f * (float) knobArea.getWidth()));
    const int gap = juce::jmax (1, (int) (0.2f * (float) kw));
    const int top = juce::jmin (knobArea.getHeight(), juce::jmax (1, (int) (0.21f * (float) b)));
    const int x0 = (int) (0.5f * (float) (knobArea.getWidth() - 3 * kw - 2 * gap));
    for (int i = 0; i < 3; ++i)
        knobRects[(size_t) i] = { x0 + i * (kw + gap), knobArea.getY() + top, kw,
                                  juce::jmax (0, knobArea.getHeight() - top) };

    // Height 27 becomes 25, y moves from 1 to 0, then one more pixel comes off, so t is 24.
    titleRow.setHeight (b - (int) (0.1f * (float) b));
    titleRow.setY (titleRow.getY() / 2);
    titleRow.setHeight (juce::jmax (0, titleRow.getHeight() - 1));
    const int t = titleRow.getHeight();

    const int lw = (int) (0.253f * (float) titleRow.getWidth());
    // With 170 wide, lw is 43: the title takes {0,0,43,24} and titleRow keeps the remaining 127
    // pixels.
    titleBounds = titleRow.removeFromLeft (lw);

    const int p = (int) (0.1f * (float) t);
    const int lockSide = juce::jmax (0, t - 2 * p);
    // p 2 gives a 20-pixel square lock at {46,2}, just right of the title.
    lockBounds = { 1 + lw + (int) (0.01f * (float) lw) + p, p, lockSide, lockSide };

    // With the numbers above: rem 127, bw 35, s3 6, c3 38, x1 = 164 + 2*(1-38) + 1 = 91. The
    // toggles land at x 91 and 132, each 35 x 24.
    const int rem = wI - a - lw;
    const int bw = juce::jmin (rem, (int) (0.28f * (float) rem));
    const int s3 = (int) (0.03f * (float) w);
    const int c3 = (int) (0.3f * (float) rem);
    const int x1 = (knobArea.getWidth() - s3) + 2 * (knobArea.getX() - c3) + 1;
    toggleRects[0] = { x1, 0, juce::jmax (0, bw), t };
    toggleRects[1] = { x1 + bw + s3, 0, juce::jmax (0, bw), t };

    // The meter loses its top 13 of 100 pixels, ending as {171,14,30,87}.
    meterArea.removeFromTop (juce::jmin (hI, (int) (0.135f * (float) hI)));

    // Tried once: the flag clears even when no editor is found yet.
    if (popupParentPending)
    {
        if (auto* editor = KwStripControls::findEditor (*this))
            setPopupState (true, &editor->getWindowComponent());
        popupParentPending = false;
    }
}
