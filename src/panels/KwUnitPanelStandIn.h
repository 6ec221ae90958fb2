#pragma once

#include "editor/VuVOZIR2_GuiBase.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Holds an effect unit's place in the band and master columns until the effect-unit panel
// joins them: the same construction, minimise toggle and pop-up switch, and no controls.
class KwUnitPanelStandIn : public VuVOZIR2_GuiBase
{
public:
    KwUnitPanelStandIn (juce::AudioProcessorValueTreeState&, int band, int unit, juce::String fxUnitPresetFolder,
                        const juce::Value& stateLoading);

    void paint (juce::Graphics&) override;
    void updatePopupState() {}

    const int band, unit;
    juce::ToggleButton minimiseButton;
    bool popupDispAll = false;
};
