#pragma once

#include "widgets/FxKnob.h"
#include "widgets/VuVOZIR2_GuiBase.h"
#include "lookandfeel/KwCLAF_FxKnob.h"
#include "lookandfeel/KwCLAF_LfoButton.h"
#include "lookandfeel/KwCLAF_MixLevSlider.h"
#include "lookandfeel/KwCLAF_SliderLabel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The settings of one envelope follower: the Delay fader, six knobs (filter, timing, gain,
// smoothing), the Phi and SC options and the Amp fader, all bound to "env_unitN_*".
class EnvFUnitPanel : public VuVOZIR2_GuiBase
{
public:
    enum SliderIndex
    {
        hpKnob,
        lpKnob,
        atkKnob,
        relKnob,
        gainKnob,
        smthKnob,
        ampFader,
        delayFader,
        numSliders
    };
    static constexpr int numKnobs = 6;
    enum ToggleIndex
    {
        phiToggle,
        scToggle,
        numToggles
    };

    EnvFUnitPanel();
    ~EnvFUnitPanel() override;

    // Binds the panel to envelope follower index + 1.
    void setAttachments (juce::AudioProcessorValueTreeState& apvts, int index);
    // The six knobs follow the pop-up option; the faders keep no pop-up.
    void setPopupState (bool state);

    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;

    FxKnob& getSlider (int i) { return sliders[(size_t) i]; }
    juce::TextButton& getToggle (int i) { return toggles[(size_t) i]; }

private:
    juce::SharedResourcePointer<KwCLAF_FxKnob> knobLook;
    juce::SharedResourcePointer<KwCLAF_LfoButton> toggleLook;
    juce::SharedResourcePointer<KwCLAF_MixLevSlider> faderLook;
    juce::SharedResourcePointer<KwCLAF_SliderLabel> captionLook;

    juce::Rectangle<float> outerFrame, innerFrame;
    juce::RectangleList<int> knobCells, toggleCells;
    juce::Rectangle<int> leftFaderCell, rightFaderCell, leftCaptionCell, rightCaptionCell;

    std::array<FxKnob, numSliders> sliders;
    std::array<juce::TextButton, numToggles> toggles;
    juce::Label ampCaption, delayCaption;
    std::array<juce::String, numKnobs> knobNames { "EnvHP", "EnvLP", "EnvAtk", "EnvRel", "EnvGain", "EnvSmth" };
    std::array<juce::String, numToggles> toggleTexts { "Phi", "SC" };
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachments;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvFUnitPanel)
};
