#include "PluginSettingState.h"

PluginSettingState::PluginSettingState()
{
    presetNameValue = juce::String ("Preset");
}
