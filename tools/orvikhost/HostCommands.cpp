#include "HostCommands.h"

#include <iostream>

namespace orvikhost
{
int findParameter (juce::AudioPluginInstance& plugin, const juce::String& key)
{
    const auto& params = plugin.getParameters();
    if (key.containsOnly ("0123456789"))
    {
        const int index = key.getIntValue();
        return juce::isPositiveAndBelow (index, params.size()) ? index : -1;
    }
    for (int i = 0; i < params.size(); ++i)
        if (params[i]->getName (256) == key)
            return i;
    return -1;
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::String& path, double sampleRate, int blockSize,
                                                       juce::String& error)
{
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VSTPluginFormat());

    juce::OwnedArray<juce::PluginDescription> types;
    for (auto* format : formats.getFormats())
        format->findAllTypesForFile (types, juce::File (path).getFullPathName());

    if (types.isEmpty())
    {
        error = "no VST2 plug-in found in the file";
        return nullptr;
    }
    return formats.createPluginInstance (*types[0], sampleRate, blockSize, error);
}

bool applyParameterSettings (juce::AudioPluginInstance& plugin, const juce::StringArray& settings, juce::String& error)
{
    for (const auto& setting : settings)
    {
        const auto key = setting.upToLastOccurrenceOf ("=", false, false);
        const int index = findParameter (plugin, key);
        if (index < 0 || ! setting.containsChar ('='))
        {
            error = "unknown parameter setting: " + setting;
            return false;
        }
        const auto valueText = setting.fromLastOccurrenceOf ("=", false, false).trim();
        float value = valueText.getFloatValue();
        if (valueText.equalsIgnoreCase ("nan"))
            value = std::numeric_limits<float>::quiet_NaN();
        else if (valueText.equalsIgnoreCase ("inf"))
            value = std::numeric_limits<float>::infinity();
        plugin.getParameters()[index]->setValue (value);
    }
    return true;
}

bool loadStateFile (juce::AudioPluginInstance& plugin, const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return false;
    plugin.setStateInformation (data.getData(), (int) data.getSize());
    return true;
}

bool saveStateFile (juce::AudioPluginInstance& plugin, const juce::File& file)
{
    juce::MemoryBlock data;
    plugin.getStateInformation (data);
    return file.replaceWithData (data.getData(), data.getSize());
}
} // namespace orvikhost
