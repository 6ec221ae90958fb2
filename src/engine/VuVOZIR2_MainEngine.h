#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>

// The signal graph behind the processor. For now a pass-through that keeps the interface
// the processor's block road relies on.
class VuVOZIR2_MainEngine
{
public:
    VuVOZIR2_MainEngine();
    ~VuVOZIR2_MainEngine();

    void prepareMainEngine (const juce::dsp::ProcessSpec& newSpec);
    void processMainEngine (juce::dsp::AudioBlock<float>& mainBlock, juce::dsp::AudioBlock<float>& sideChainBlock,
                            int numSamples);
    void parameterChanged (const juce::String& parameterID, float plainValue);
    void setPlayHead (juce::AudioPlayHead* newPlayHead) { playHead = newPlayHead; }

    const juce::dsp::ProcessSpec& getSpec() const { return spec; }
    int getLatencySamples() const;

    std::atomic<bool> latencyChanged { true };
    // Quarter-note position while the host plays, -1 while it is stopped; read by tempo-locked nodes.
    std::atomic<float> hostPpqPosition { 0.0f };

private:
    juce::dsp::ProcessSpec spec { 10000.0, 10, 2 };
    juce::AudioPlayHead* playHead = nullptr;
    std::atomic<bool> limiterOn { false };
};
