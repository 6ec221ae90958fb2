#pragma once

#include "widgets/FxKnob.h"
#include "widgets/VuVOZIR2_GuiBase.h"
#include "lookandfeel/KwCLAF_EqKnob.h"
#include "lookandfeel/KwCLAF_EqLabel.h"
#include "lookandfeel/KwCLAF_PowerButton2.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The master equaliser's controls: frequency and gain of low, mid and high under their band
// icons, and a power button that greys the knobs out while the equaliser is off.
class VuVOZIR2_3BandEqPanel : public VuVOZIR2_GuiBase
{
public:
    VuVOZIR2_3BandEqPanel();
    ~VuVOZIR2_3BandEqPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;

    // Binds the six knobs (eq_low_freq ... eq_high_gain) and the power button (eq_onoff).
    void setAttachments (juce::AudioProcessorValueTreeState&);
    void handlePanelOnOffState();
    void setPopupState (bool on, juce::Component* popupParent);

    juce::SharedResourcePointer<KwCLAF_PowerButton2> powerLook;
    juce::SharedResourcePointer<KwCLAF_EqKnob> knobLook;
    juce::SharedResourcePointer<KwCLAF_EqLabel> labelLook;

    juce::Rectangle<int> powerBounds;
    juce::Rectangle<float> innerArea;
    std::array<juce::Rectangle<int>, 6> knobRects;
    std::array<juce::Rectangle<int>, 3> labelRects;

    juce::TextButton powerButton;
    std::array<FxKnob, 6> eqKnobs;
    std::array<juce::Label, 3> bandLabels;

    const std::array<juce::String, 6> knobNames { "FreqLo", "GainLo", "FreqMid", "GainMid", "FreqHi", "GainHi" };
    const std::array<juce::String, 3> bandNames { "low", "mid", "high" };

    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachments;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> powerAttachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VuVOZIR2_3BandEqPanel)
};
