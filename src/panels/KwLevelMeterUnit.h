#pragma once

#include "KwMeter.h"
#include "widgets/VuVOZIR2_GuiBase.h"

#include <array>

// A left and a right meter side by side, analysed on the shared "KW meters" thread (KwMeterThread)
// while the unit exists. The meters' levels belong to the processor and outlive the unit.
class KwLevelMeterUnit : public VuVOZIR2_GuiBase
{
public:
    KwLevelMeterUnit (KwMeter& left, KwMeter& right);
    ~KwLevelMeterUnit() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void updateCompColor() override {}

    // Both meters' divider and frame colour.
    void setOutlineColour (juce::Colour outline);

private:
    KwMeter& leftMeter;
    KwMeter& rightMeter;
    juce::TimeSliceThread& meterThread;
    // The meters this unit put on the thread; a meter another unit analyses stays with it.
    std::array<KwMeter*, 2> attachedMeters {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwLevelMeterUnit)
};
