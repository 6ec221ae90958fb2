#pragma once

#include "widgets/VuVOZIR2_GuiBase.h"
#include "fxunit/KwFxUnitStackLink.h"
#include "KwUnitSlots.h"

#include <array>

// A band's stack of five effect units, shown from the top in unitOrder. Its unit panels find it
// as their stack link when a unit is dropped on another or minimised.
class VuVOZIR2_FxPanelMain : public VuVOZIR2_GuiBase,
                             public KwFxUnitStackLink
{
public:
    static constexpr int numUnits = 5;

    explicit VuVOZIR2_FxPanelMain (int band);
    ~VuVOZIR2_FxPanelMain() override = default;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Whether unit u (by unit index) is minimised; anything not a unit counts as open.
    bool isMinimised (int unit) const;

    int getStackBand() const override { return band; }
    std::array<int, 5> getUnitOrder() const override { return unitOrder; }
    void setUnitOrder (const std::array<int, 5>& order) override { unitOrder = order; }
    juce::StringArray getUnitNames() const override { return unitNames; }
    // The band panel above lays the stack out again in the current order and minimise states.
    void layOutBandAgain() override;

    const int band;
    std::array<int, numUnits> unitOrder { 0, 1, 2, 3, 4 };
    // The drag descriptions by which unit panels recognise each other, by unit index.
    juce::StringArray unitNames;
    juce::RectangleList<int> unitBounds;
    juce::OwnedArray<KwBandUnitPanel> unitPanels;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VuVOZIR2_FxPanelMain)
};
