#pragma once

#include "VuVOZIR2_XoverModKnobPanel.h"
#include "widgets/VuVOZIR2_GuiBase.h"
#include "lookandfeel/KwCLAF_XfreqKnob.h"
#include "lookandfeel/KwCLAF_XpointLabel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The crossover strip: a diagram of the three bands, a knob and a frequency read-out for each
// crossover point, and each point's two modulation slots.
class VuVOZIR2_XoverPanel : public VuVOZIR2_GuiBase
{
public:
    VuVOZIR2_XoverPanel();
    ~VuVOZIR2_XoverPanel() override = default;

    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;

    // Binds both knobs and the four slots (band codes 98 and 99), then shows the bound values.
    void setAttachments (juce::AudioProcessorValueTreeState&);

    // The read-out text of crossover point 0 (low/mid) or 1 (mid/high) at knob value v.
    static juce::String frequencyText (int point, double v);

    juce::SharedResourcePointer<KwCLAF_XfreqKnob> knobLook;
    juce::SharedResourcePointer<KwCLAF_XpointLabel> labelLook;

    juce::Rectangle<float> bodyArea;
    std::array<juce::Rectangle<int>, 2> nameBounds, knobBounds, readoutBounds;

    std::array<SnapSlider_Center, 2> knobs;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachments;
    std::array<juce::Label, 2> readouts;
    std::array<juce::Label, 2> names;
    std::array<VuVOZIR2_XoverModKnobPanel, 2> slotPanels;

    juce::Path diagram;
    float diagramThickness = 1.0f;

private:
    void updateReadout (int point);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VuVOZIR2_XoverPanel)
};
