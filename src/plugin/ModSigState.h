#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>

// The ten modulation levels (LFO 1-4, envelope 1-2, macro 1-4) that the modulation bars show.
struct ModSigState
{
    static constexpr int numSignals = 10;

    ModSigState()
    {
        for (auto& v : values)
            v = 0.0;
    }

    std::array<juce::Value, numSignals> values;
};
