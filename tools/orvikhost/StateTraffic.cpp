#include "StateTraffic.h"
#include "StateBank.h"

#include <iostream>

namespace orvikhost
{
// The host keeps a plug-in's state as a bank file around the plug-in's own chunk; true when
// that chunk reads back as the plug-in's state element.
bool holdsPluginState (const juce::MemoryBlock& bank)
{
    juce::String ignored;
    const auto chunk = StateBank::chunkOf (bank, 0, ignored);
    if (! chunk.has_value())
        return false;
    const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk->getData(), (int) chunk->getSize());
    return xml != nullptr && xml->hasTagName ("VUVOZIR2");
}

bool readStateFiles (juce::AudioPluginInstance& plugin, const juce::StringArray& files,
                     juce::Array<juce::MemoryBlock>& chunks)
{
    for (const auto& stateFile : files)
    {
        juce::MemoryBlock chunk;
        if (juce::String error;
            ! readStateFile (plugin, juce::File::getCurrentWorkingDirectory().getChildFile (stateFile), chunk, error))
        {
            std::cerr << error << "\n";
            return false;
        }
        chunks.add (std::move (chunk));
    }
    return true;
}
} // namespace orvikhost
