#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// The eight LFO waveform icons, each one open outline in a 100 x 100 box (y downwards, 93 the
// baseline). Built once and shared by every waveform button; the looks stroke copies of them.
class LfoWavePath
{
public:
    static constexpr int numWaves = 8;
    static constexpr float boxSize = 100.0f;

    LfoWavePath();

    const juce::Path& getPath (int wave) const { return paths[(size_t) juce::jlimit (0, numWaves - 1, wave)]; }

private:
    void createWaveformPath();

    std::array<juce::Path, numWaves> paths;
};
