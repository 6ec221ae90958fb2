#pragma once

#include "FxModKnob.h"
#include "widgets/VuVOZIR2_GuiBase.h"
#include "lookandfeel/KwCLAF_MixLevSlider.h"
#include "lookandfeel/KwCLAF_SliderLabel.h"

// The dry/wet fader of an effect unit: the "Mix" label above it and its two modulation slots
// below it.
class MixLevSlider : public VuVOZIR2_GuiBase
{
public:
    MixLevSlider();
    ~MixLevSlider() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;

    // Binds the fader and its slots to the unit's mix parameters (band 3: the master unit).
    void setAttachments (juce::AudioProcessorValueTreeState& state, int band, int unit);
    static juce::String mixParameterId (int band, int unit);

    FxModKnob& slot (int index) { return index == 0 ? modSlot1 : modSlot2; }

    juce::SharedResourcePointer<KwCLAF_MixLevSlider> faderLook;
    juce::SharedResourcePointer<KwCLAF_SliderLabel> labelLook;
    juce::Rectangle<int> sliderBounds;
    juce::Array<juce::Rectangle<int>> slotBounds;
    juce::Rectangle<int> labelBounds;
    juce::Slider mixSlider;
    FxModKnob modSlot1;
    FxModKnob modSlot2;
    juce::Label mixLabel;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> mixAttachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixLevSlider)
};
