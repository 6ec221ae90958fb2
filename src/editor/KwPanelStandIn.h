#pragma once

#include "VuVOZIR2_GuiBase.h"

// Holds an area of the root panel while the panel meant for it is missing from the build: a
// flat panel-grey field with a frame, so the window keeps its shape.
class KwPanelStandIn : public VuVOZIR2_GuiBase
{
public:
    explicit KwPanelStandIn (const juce::String& name);
    ~KwPanelStandIn() override;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwPanelStandIn)
};
