#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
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

    // Band hand-overs from the processor: the mute that results from the mute and solo
    // switches, and a new unit order (a permutation of 0 to 4) taken at the band's next block.
    void setBandMute (int band, bool muted);
    void setBandOrder (int band, const std::array<int, 5>& order);
    bool isBandMuted (int band) const;
    std::array<int, 5> getBandOrder (int band) const;

    const juce::dsp::ProcessSpec& getSpec() const { return spec; }
    int getLatencySamples() const;

    std::atomic<bool> latencyChanged { true };
    // Quarter-note position while the host plays, -1 while it is stopped; read by tempo-locked nodes.
    std::atomic<float> hostPpqPosition { 0.0f };

private:
    juce::dsp::ProcessSpec spec { 10000.0, 10, 2 };
    juce::AudioPlayHead* playHead = nullptr;
    std::atomic<bool> limiterOn { false };
    std::array<std::atomic<bool>, 3> bandMutes {};
    std::array<std::array<int, 5>, 3> bandOrders { { { 0, 1, 2, 3, 4 }, { 0, 1, 2, 3, 4 }, { 0, 1, 2, 3, 4 } } };
    mutable juce::SpinLock bandOrderLock;
};
