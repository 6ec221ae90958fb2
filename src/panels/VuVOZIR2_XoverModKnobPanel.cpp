/*
 * Places the two modulation slots of a crossover point side by side; resized needs
 * resize_guiBounds to compute their rectangles before it applies them.
 */
#include "VuVOZIR2_XoverModKnobPanel.h"

VuVOZIR2_XoverModKnobPanel::VuVOZIR2_XoverModKnobPanel()
{
    for (auto& slot : slots)
    {
        addAndMakeVisible (slot);
        slot.setSlotBackground (theme->getColour (2).darker (0.1f));
    }
}

void VuVOZIR2_XoverModKnobPanel::paint (juce::Graphics& g)
{
    g.fillAll (theme->getColour (2).darker (0.1f));
}

void VuVOZIR2_XoverModKnobPanel::resized()
{
    resize_guiBounds();
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i].setBounds (slotBounds[i]);
}

void VuVOZIR2_XoverModKnobPanel::resize_guiBounds()
{
    guiBounds = getLocalBounds();
    guiBoundsF = guiBounds.toFloat();

    const int w = getWidth();
    const int h = getHeight();
    // Sizes under 3 pixels give an inner size of 0, so the slots collapse instead of taking
    // negative sizes.
    const int iw = w < 3 ? 0 : w - 2;
    const int ih = h < 3 ? 0 : h - 2;
    // Inside a one-pixel border, each slot takes 45% of the inner width: w = 100 gives a = b = 44,
    // with the slots at x = 1 and x = 55.
    const int a = juce::jmin (iw, (int) (0.45f * (float) iw));
    const int b = juce::jmin (iw - a, a);
    slotBounds[0] = { 1, 1, a, ih };
    slotBounds[1] = { w - 1 - b, 1, b, ih };
}
