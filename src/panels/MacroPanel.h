#pragma once

#include "widgets/FxKnob.h"
#include "widgets/VuVOZIR2_GuiBase.h"
#include "lookandfeel/KwCLAF_MacroKnob.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The four macro knobs, shown in the display area of the modulation section in place of the
// sweep while the "Macro" toggle is on.
class MacroPanel : public VuVOZIR2_GuiBase
{
public:
    static constexpr int numMacros = 4;

    MacroPanel();
    ~MacroPanel() override;

    // Binds knob k to "macro" + (k + 1).
    void setAttachments (juce::AudioProcessorValueTreeState& apvts);

    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;

    FxKnob& getKnob (int k) { return knobs[(size_t) k]; }

private:
    juce::SharedResourcePointer<KwCLAF_MacroKnob> macroLook;
    juce::Rectangle<float> outerFrame, innerFrame;
    juce::RectangleList<int> knobCells;
    std::array<FxKnob, numMacros> knobs;
    std::array<juce::String, numMacros> knobNames { "Macro1", "Macro2", "Macro3", "Macro4" };
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroPanel)
};
