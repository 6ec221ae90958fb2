/*
 * Loads a VST2 plug-in from a file and carries out the host's small steps on it: finding a
 * parameter by index or name, applying "key=value" settings, and reading, restoring and saving
 * states. readStateFile takes the plug-in's chunk out of a bank file through StateBank,
 * restoreChunk hands a chunk to the plug-in, and loadStateFile runs the two in that order.
 * Failures come back as false or null, with the reason in the caller's error string.
 */
#include "HostCommands.h"
#include "StateBank.h"

#include <iostream>

namespace orvikhost
{
int findParameter (juce::AudioPluginInstance& plugin, const juce::String& key)
{
    const auto& params = plugin.getParameters();
    // A key made only of digits is taken as an index, so "3" means parameter 3 even when some
    // parameter is named "3". An index out of range gives -1 and is not tried as a name.
    if (key.containsOnly ("0123456789"))
    {
        const int index = key.getIntValue();
        return juce::isPositiveAndBelow (index, params.size()) ? index : -1;
    }
    // Names must match exactly, and with duplicate names the lowest index wins.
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

    // A file can describe several types, and only the first one found is instantiated.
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
        // The split is at the last '=', so "a=b=0.5" names parameter "a=b" with value 0.5. With no
        // '=' at all the whole text becomes the key, which is why the containsChar test is still
        // needed.
        const auto key = setting.upToLastOccurrenceOf ("=", false, false);
        const int index = findParameter (plugin, key);
        if (index < 0 || ! setting.containsChar ('='))
        {
            error = "unknown parameter setting: " + setting;
            return false;
        }
        const auto valueText = setting.fromLastOccurrenceOf ("=", false, false).trim();
        // "nan" and "inf" are mapped by hand so a setting can push non-finite values into the
        // plug-in. The value goes to setValue as given, with no range check here.
        float value = valueText.getFloatValue();
        if (valueText.equalsIgnoreCase ("nan"))
            value = std::numeric_limits<float>::quiet_NaN();
        else if (valueText.equalsIgnoreCase ("inf"))
            value = std::numeric_limits<float>::infinity();
        plugin.getParameters()[index]->setValue (value);
    }
    return true;
}

bool readStateFile (juce::AudioPluginInstance& plugin, const juce::File& file, juce::MemoryBlock& chunk,
                    juce::String& error)
{
    // The framework's hosting reads only the banks of version 1, and ignores any other file
    // without a word: a state given on the command line and not heard would pass unnoticed.
    juce::MemoryBlock bank;
    juce::String why = "the file cannot be read";
    if (file.loadFileAsData (bank))
    {
        // The bank must carry this plug-in's unique id. When chunkOf fails it fills why, which
        // otherwise keeps "cannot be read" from a failed file load.
        if (auto found = StateBank::chunkOf (bank, (juce::int32) plugin.getPluginDescription().uniqueId, why))
        {
            chunk = std::move (*found);
            return true;
        }
    }
    error = "cannot read state " + file.getFullPathName() + ": " + why;
    return false;
}

bool restoreChunk (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& chunk)
{
    // An empty chunk is sent to no plug-in (the framework's hosting sends none), which keeps its
    // state then.
    return chunk.isEmpty() || juce::VSTPluginFormat::setChunkData (&plugin, chunk.getData(), (int) chunk.getSize(), false);
}

bool loadStateFile (juce::AudioPluginInstance& plugin, const juce::File& file, juce::String& error)
{
    juce::MemoryBlock chunk;
    if (! readStateFile (plugin, file, chunk, error))
        return false;
    if (! restoreChunk (plugin, chunk))
    {
        error = "cannot restore state " + file.getFullPathName() + ": the plug-in keeps no chunk";
        return false;
    }
    return true;
}

bool saveStateFile (juce::AudioPluginInstance& plugin, const juce::File& file)
{
    juce::MemoryBlock data;
    // The data is written just as getStateInformation returns it, and any existing file is
    // replaced.
    plugin.getStateInformation (data);
    return file.replaceWithData (data.getData(), data.getSize());
}
} // namespace orvikhost
