#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// The eleven parameter values of one LFO. The engine's parameter routing writes them from
// whatever thread changes a parameter; the LFO engine reads each once per block on the audio
// thread. Every value field is therefore an atomic; the ID list is built once, before any
// parameter exists, and only read afterwards.
struct LfoData
{
    static constexpr int numParameters = 11;

    std::atomic<int> wave { 0 };        // LfoWaveIndex 0 to 7
    std::atomic<float> rate { 0.5f };   // 0 to 1, free or tempo-division law
    std::atomic<bool> sync { false };
    std::atomic<float> ph { 0.0f };     // phase offset 0 to 1
    std::atomic<bool> inv { false };
    std::atomic<float> offst { 0.0f };  // -1 to +1
    std::atomic<float> jit { 0.0f };
    std::atomic<bool> squ { false };
    std::atomic<bool> sat { false };
    std::atomic<float> wid { 1.0f };
    std::atomic<float> smth { 0.0f };

    // "lfo_unit<index+1>_wave" ... "_smth", in field order.
    juce::Array<juce::String> parameterIds;

    // index 0 to 3: fills the ID list of LFO index + 1.
    void createParamMap (int index);

    // Stores the converted plain value x when id belongs to this LFO; false, with nothing
    // changed, otherwise.
    bool isContain (const juce::String& id, float x);

    // Stores x into the field at the position (0 to 10) of the ID list; false for any other.
    bool store (int field, float x);
};
