#pragma once

#include "KwMeter.h"
#include "editor/VuVOZIR2_GuiBase.h"

#include <memory>

// A left and a right meter side by side, analysed on a "Meter Thread" of their own while the
// unit exists. The meters belong to the processor and outlive the unit.
class KwLevelMeterUnit : public VuVOZIR2_GuiBase
{
public:
    static constexpr int stopTimeoutMs = 500;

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
    std::unique_ptr<juce::TimeSliceThread> meterThread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwLevelMeterUnit)
};
