#pragma once

#include "VuVOZIR2_3BandEqPanel.h"
#include "VuVOZIR2_MasterCtrlPanel.h"
#include "widgets/VuVOZIR2_GuiBase.h"
#include "KwUnitSlots.h"

// The master column: the master strip, the master effect unit and the equaliser.
class VuVOZIR2_MasterUnitMainPanel : public VuVOZIR2_GuiBase
{
public:
    VuVOZIR2_MasterUnitMainPanel (juce::AudioProcessorValueTreeState& apvts, KwMeterLevel& meterLeft, KwMeterLevel& meterRight,
                                  bool masterLocked, juce::String fxUnitPresetFolder, const juce::Value& stateLoading);
    ~VuVOZIR2_MasterUnitMainPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;

    // Binds the strip and the equaliser (the master unit binds itself).
    void setAttachments (juce::AudioProcessorValueTreeState&);

    juce::Rectangle<int> stripBounds, unitBounds, eqBounds;
    juce::Rectangle<float> panelArea, wellArea;

    VuVOZIR2_MasterCtrlPanel masterCtrlPanel;
    KwBandUnitPanel masterFxUnit;
    VuVOZIR2_3BandEqPanel eqPanel;

private:
    void valueChanged (juce::Value&) override;

    juce::AudioProcessorValueTreeState& state;
    // Locks read back after every state load, which may change them.
    juce::Value stateLoadingWatch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VuVOZIR2_MasterUnitMainPanel)
};
