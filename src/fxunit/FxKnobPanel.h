#pragma once

#include "FxModKnob.h"
#include "widgets/FxKnob.h"
#include "widgets/VuVOZIR2_GuiBase.h"
#include "lookandfeel/KwCLAF_FxKnob.h"
#include "lookandfeel/KwCLAF_ModKnob.h"

// One effect knob of a unit with its two modulation slots beneath it.
class FxKnobPanel : public VuVOZIR2_GuiBase
{
public:
    FxKnobPanel();
    ~FxKnobPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;

    // Binds the knob (0 to 3) of a unit, or of the master unit with band 3, and both its slots.
    void setAttachments (juce::AudioProcessorValueTreeState& state, int band, int unit, int knob);
    static juce::String knobParameterId (int band, int unit, int knob);

    FxModKnob& slot (int index) { return index == 0 ? modSlot1 : modSlot2; }

    juce::SharedResourcePointer<KwCLAF_FxKnob> fxKnobLook;
    juce::SharedResourcePointer<KwCLAF_ModKnob> modKnobLook;
    juce::Rectangle<int> knobBounds;
    juce::Array<juce::Rectangle<int>> slotBounds;
    FxKnob effectKnob;
    FxModKnob modSlot1;
    FxModKnob modSlot2;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> knobAttachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxKnobPanel)
};
