/*
 * Declares the panel that holds a crossover point's two modulation slots. The slots are public so
 * the crossover panel can bind them, and slotBounds carries the layout from resize_guiBounds to
 * resized.
 */
#pragma once

#include "widgets/VuVOZIR2_GuiBase.h"
#include "KwUnitSlots.h"

#include <array>

// The two modulation slots of one crossover point.
class VuVOZIR2_XoverModKnobPanel : public VuVOZIR2_GuiBase
{
public:
    VuVOZIR2_XoverModKnobPanel();
    ~VuVOZIR2_XoverModKnobPanel() override = default;

    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;

    std::array<KwCrossoverSlot, 2> slots;

private:
    std::array<juce::Rectangle<int>, 2> slotBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VuVOZIR2_XoverModKnobPanel)
};
