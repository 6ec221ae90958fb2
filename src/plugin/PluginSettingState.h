#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Settings-backed members of the processor and the preset identity of the current state.
class PluginSettingState
{
public:
    PluginSettingState();
    virtual ~PluginSettingState() = default;

    juce::Value presetNameValue;
    juce::String currentPresetPath;
    juce::String stateTag { "VUVOZIR2" };
    std::atomic<bool> initialRestore { true };
    bool playHeadPassed = false;
};
