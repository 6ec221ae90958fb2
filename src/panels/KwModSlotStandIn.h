#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Holds a modulation slot's place on the crossover until the slot widget joins it: the same
// construction and binding call, showing only the depth knob's background.
class KwModSlotStandIn : public juce::Component
{
public:
    KwModSlotStandIn() = default;

    void setAttachments (juce::AudioProcessorValueTreeState&, int band, int unit, int knob, int slot);
    void setDepthBackground (juce::Colour colour);
    void paint (juce::Graphics&) override;

private:
    juce::Colour depthBackground { 0xff494948 };
};
