#pragma once

#include "LFO_WaveformButton.h"
#include "widgets/FxKnob.h"
#include "widgets/VuVOZIR2_GuiBase.h"
#include "lookandfeel/KwCLAF_FxKnob.h"
#include "lookandfeel/KwCLAF_LfoButton.h"
#include "lookandfeel/KwCLAF_MixLevSlider.h"
#include "lookandfeel/KwCLAF_SliderLabel.h"
#include "lookandfeel/KwCLAF_SmthSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The settings of one LFO: waveform selector, Rate/Phase/Offset/Jitter knobs, the Sync, Phi, Exp
// and Sat options, the Width fader and the smoothing control, all bound to "lfo_unitN_*".
class LfoUnitPanel : public VuVOZIR2_GuiBase
{
public:
    enum SliderIndex
    {
        rateKnob,
        phaseKnob,
        offsetKnob,
        jitterKnob,
        widthFader,
        smoothKnob,
        numSliders
    };
    enum ToggleIndex
    {
        syncToggle,
        phiToggle,
        expToggle,
        satToggle,
        numToggles
    };

    LfoUnitPanel();
    ~LfoUnitPanel() override;

    // Binds the panel to LFO index + 1.
    void setAttachments (juce::AudioProcessorValueTreeState& apvts, int index);
    // Rate always keeps its pop-up; the other knobs and faders follow the option.
    void setPopupState (bool state);

    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;

    // The Rate knob's text: a tempo division while Sync is on, else the free rate in Hz.
    juce::String rateText (double value, bool synced) const;

    LFO_WaveformButton& getWaveSelector() { return waveSelector; }
    FxKnob& getSlider (int i) { return sliders[(size_t) i]; }
    juce::TextButton& getToggle (int i) { return toggles[(size_t) i]; }

private:
    juce::SharedResourcePointer<KwCLAF_FxKnob> knobLook;
    juce::SharedResourcePointer<KwCLAF_LfoButton> toggleLook;
    juce::SharedResourcePointer<KwCLAF_MixLevSlider> faderLook;
    juce::SharedResourcePointer<KwCLAF_SliderLabel> captionLook;
    juce::SharedResourcePointer<KwCLAF_SmthSlider> smoothLook;

    juce::Rectangle<float> outerFrame, innerFrame;
    juce::Rectangle<int> selectorCell;
    juce::RectangleList<int> knobCells, toggleCells;
    juce::Rectangle<int> knobArea, faderCell, captionCell, smoothCell;

    LFO_WaveformButton waveSelector;
    std::array<FxKnob, numSliders> sliders;
    std::array<juce::TextButton, numToggles> toggles;
    juce::Label faderCaption;
    std::array<juce::String, 4> knobNames { "Rate", "Phase", "Offset", "Jitter" };
    std::array<juce::String, numToggles> toggleTexts { "Sync", "Phi", "Exp", "Sat" };
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachments;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoUnitPanel)
};
