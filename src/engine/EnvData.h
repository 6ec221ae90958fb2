#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// The ten parameter values of one envelope follower, plain 0 to 1 (switches true above 0).
// Written by the engine's parameter routing from whatever thread changes a parameter and read
// once per block by the follower on the audio thread, so every value field is an atomic.
struct EnvData
{
    static constexpr int numParameters = 10;

    std::atomic<float> hp { 0.0f };
    std::atomic<float> lp { 1.0f };
    std::atomic<float> atk { 0.5f };
    std::atomic<float> rel { 0.5f };
    std::atomic<float> gain { 0.0f };
    std::atomic<bool> inv { false };
    std::atomic<bool> sc { false };
    std::atomic<float> amp { 1.0f };
    std::atomic<float> delay { 0.0f };
    std::atomic<float> smth { 0.0f };

    // "env_unit<index+1>" + "_hp", "_lp", "_atk", "_rel", "_gain", "_smth", "_amp", "_delay",
    // "_inv", "_sc": the order of the parameter table, not the field order.
    juce::StringArray ids;

    // index 0 or 1: fills the ID list of follower index + 1.
    void createParamMap (int index);

    // Stores value into the field its ID names when id belongs to this follower; false, with
    // nothing changed, otherwise.
    bool isContain (const juce::String& id, float value);

    // Stores value into the field of the ID at the position (0 to 9) of the list; false for
    // any other.
    bool store (int position, float value);
};
