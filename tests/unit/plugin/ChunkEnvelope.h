#pragma once

#include <juce_core/juce_core.h>

// Any text in the framework's chunk envelope (magic, length, text, zero byte), as a host would
// hand it back: for texts that no XML element could have written.
inline juce::MemoryBlock chunkOf (const juce::String& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    out.flush();
    return block;
}
