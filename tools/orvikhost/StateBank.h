#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace orvikhost
{
// A plug-in's whole state as VST2 hosts keep it in a file: a bank ("CcnK", then "FBCh": a bank of
// one opaque chunk) whose fixed header, all big-endian, ends in the chunk's size, then the
// plug-in's own chunk. Version 1 is what the framework's hosting writes; version 2, what most
// hosts write now, keeps the host's current program in the first four of the header's reserved
// bytes, which a whole-state chunk does not need. The chunk lies at the same place in both.
struct StateBank
{
    static constexpr int chunkSizeOffset = 156;
    static constexpr int headerBytes = chunkSizeOffset + 4;

    // The chunk of a bank of version 1 or 2 made for the plug-in with this unique ID (0: for
    // any), which may be empty; for anything else nothing, and why in error.
    static std::optional<juce::MemoryBlock> chunkOf (const juce::MemoryBlock& bank, juce::int32 pluginId,
                                                     juce::String& error);
};
} // namespace orvikhost
