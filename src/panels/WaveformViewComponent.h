#pragma once

#include "KwGraphComp.h"

#include <atomic>
#include <vector>

class VuVOZIR2_ColorTheme;

// Sweep display of the selected modulation signal.
class WaveformViewComponent : public KwGraphComp
{
public:
    static constexpr int pointsPerSweep = 1024;

    WaveformViewComponent();
    ~WaveformViewComponent() override;

    // Sized by the engine's preparation so a whole block always fits.
    void prepareBuffer (int maxBlockSize);
    void fillBuffer (const float* samples, int numSamples);

    void process() override;
    void paint (juce::Graphics&) override;
    void timerCallback() override;

    std::atomic<bool> feedEnabled { false };

    // Blocks the sweep has taken from the engine, and how many of them were silence.
    int getNumBlocksTaken() const noexcept { return blocksTaken.load(); }
    int getNumSilentBlocksTaken() const noexcept { return silentBlocksTaken.load(); }

private:
    juce::SharedResourcePointer<VuVOZIR2_ColorTheme> theme;
    juce::Colour drawColour;
    juce::CriticalSection feedLock;
    juce::AudioBuffer<float> feedBuffer;
    int feedCount = 0;
    std::vector<float> sweep = std::vector<float> (pointsPerSweep, 0.0f);
    int sweepPos = 0;
    std::atomic<int> blocksTaken { 0 }, silentBlocksTaken { 0 };
};
