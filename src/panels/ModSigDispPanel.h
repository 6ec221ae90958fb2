#pragma once

#include "WaveformViewComponent.h"
#include "widgets/VuVOZIR2_GuiBase.h"

// Frames the processor's waveform sweep in the modulation section and switches its feed on while
// the section exists: half a second after it is built (so opening the window costs the audio
// thread nothing at once) until it is destroyed.
class ModSigDispPanel : public VuVOZIR2_GuiBase
{
public:
    static constexpr int armDelayMs = 500;

    explicit ModSigDispPanel (WaveformViewComponent& sweep);
    ~ModSigDispPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;
    void timerCallback() override;

private:
    juce::Rectangle<float> outerFrame, innerFrame, displayArea;
    WaveformViewComponent& waveform;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModSigDispPanel)
};
