#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class Vuvozir2AudioProcessor;
class KwMeter;
class WaveformViewComponent;
struct ModSigState;

// The plug-in window. It holds references only: everything it is given outlives it.
class Vuvozir2AudioProcessorEditor : public juce::AudioProcessorEditor,
                                     private juce::Value::Listener
{
public:
    static constexpr int designWidth = 1150;
    static constexpr int designHeight = 670;

    Vuvozir2AudioProcessorEditor (Vuvozir2AudioProcessor& processor, KwMeter& masterLeft, KwMeter& masterRight,
                                  KwMeter& lowLeft, KwMeter& lowRight, KwMeter& midLeft, KwMeter& midRight,
                                  KwMeter& highLeft, KwMeter& highRight, WaveformViewComponent& waveformView,
                                  ModSigState& modSigState, const juce::Value& stateLoadingValue,
                                  const juce::Value& guiRefreshToggle);
    ~Vuvozir2AudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void valueChanged (juce::Value&) override;

    Vuvozir2AudioProcessor& processorRef;
    std::array<KwMeter*, 8> meters;
    WaveformViewComponent& waveform;
    ModSigState& modSignals;
    juce::Value stateLoading;
    juce::Value refreshToggle;
};
