#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The host chunk of a state: the framework's envelope (a four-byte magic, the text length,
// the XML text on one line and a zero byte) around the state element.
//
// Reading is the framework's, with three guards for chunks a host or a file may hand us
// damaged: the text is copied with zero padding so a multi-byte character cut at the end
// cannot be read past the block; only the outer element is parsed (a state has no children,
// and nested junk must not recurse the stack away) and it must be complete, so a chunk cut
// inside its attribute list is refused instead of loading half a state; and a document type
// declaration is refused, because its entities expand recursively.
class KwStateChunk
{
public:
    static void write (const juce::XmlElement& state, juce::MemoryBlock& destData);
    static std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes);

    // The same checks for a state text that arrives without the envelope.
    static std::unique_ptr<juce::XmlElement> parseStateText (const juce::String& text);
};
