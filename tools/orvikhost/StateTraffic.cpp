#include "StateTraffic.h"

#include <iostream>

namespace orvikhost
{
// The host keeps a plug-in's state as a bank file around the plug-in's own chunk; true when
// that chunk reads back as the plug-in's state element.
bool holdsPluginState (const juce::MemoryBlock& bank)
{
    constexpr int chunkSizeOffset = 156; // the bank header, then the chunk's size (big-endian)
    if (bank.getSize() < (size_t) chunkSizeOffset + 4)
        return false;
    const auto* bytes = static_cast<const char*> (bank.getData());
    const int size = (int) juce::ByteOrder::bigEndianInt (bytes + chunkSizeOffset);
    if (size <= 0 || (size_t) chunkSizeOffset + 4 + (size_t) size > bank.getSize())
        return false;
    const auto xml = juce::AudioProcessor::getXmlFromBinary (bytes + chunkSizeOffset + 4, size);
    return xml != nullptr && xml->hasTagName ("VUVOZIR2");
}

// Reads the state files in order; false (with a message) when one cannot be read.
bool readStateFiles (const juce::StringArray& files, juce::Array<juce::MemoryBlock>& states)
{
    for (const auto& stateFile : files)
    {
        juce::MemoryBlock data;
        if (! juce::File::getCurrentWorkingDirectory().getChildFile (stateFile).loadFileAsData (data))
        {
            std::cerr << "cannot read state " << stateFile << "\n";
            return false;
        }
        states.add (std::move (data));
    }
    return true;
}
} // namespace orvikhost
