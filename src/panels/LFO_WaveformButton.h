#pragma once

#include "widgets/VuVOZIR2_GuiBase.h"
#include "lookandfeel/KwCLAF_WaveformButton.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

// The waveform chooser of one LFO: eight lit-one-of-eight buttons in two columns, carrying the
// choice in a hidden slider that the LFO panel binds to the LFO's wave parameter. A click sets
// the slider; any slider change (host, preset, the click itself) relights the buttons once per
// turn of the message loop, without clicking anything.
class LFO_WaveformButton : public VuVOZIR2_GuiBase
{
public:
    static constexpr int numWaves = 8;
    static constexpr int radioGroup = 1000;

    LFO_WaveformButton();
    ~LFO_WaveformButton() override;

    // The wave parameter's ID, e.g. "lfo_unit1_wave".
    void attachTo (juce::AudioProcessorValueTreeState& apvts, const juce::String& parameterId);

    void paint (juce::Graphics&) override;
    void resized() override;
    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    void handleAsyncUpdate() override;
    void updateCompColor() override {}

    juce::TextButton& getButton (int wave) { return buttons[(size_t) wave]; }
    juce::Slider& getWaveSlider() { return waveSlider; }

private:
    juce::SharedResourcePointer<KwCLAF_WaveformButton> waveLook;
    std::array<juce::TextButton, numWaves> buttons;
    juce::Slider waveSlider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> waveAttachment;
    juce::AudioProcessorValueTreeState* boundStore = nullptr;
    juce::Rectangle<int> localArea;
    std::array<juce::Rectangle<int>, numWaves> buttonCells;
    std::array<juce::String, numWaves> waveNames { "Sin", "Tri", "ExpLog", "Up", "UpC1", "UpDown", "RectUp", "Rnd" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LFO_WaveformButton)
};
