#pragma once

#include <functional>

// Waveforms of an LFO, in the order of its "_wave" parameter. The first seven are tabulated
// shapes; Rnd is the sample-and-hold, rendered by the LFO engine itself.
enum class LfoWaveIndex : int
{
    Sin = 0,
    Tri,
    ExpLog,
    Up,
    UpC1,
    UpDown,
    RectUp,
    Rnd
};

// Process-wide provider of the LFO shape functions. It holds no state, so one instance,
// shared through a juce::SharedResourcePointer, serves every engine of every plug-in instance.
// Each function maps a phase 0 <= p < 1 onto 0..1; the engines sample them into their tables
// once at construction and never call them on the audio thread.
class kwWavetableHandler
{
public:
    static constexpr int numTableShapes = 7;

    // Shape w of LfoWaveIndex (0 to 6); any other index gives a flat zero.
    std::function<float (float)> getWavetableFunc (int waveIndex) const;
};
