#pragma once

#include "KwXmlGate.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The host chunk of a state: the framework's envelope (a four-byte magic, the text length,
// the XML text on one line and a zero byte) around the state element.
//
// Reading is the framework's, with guards for chunks a host or a file may hand us damaged:
// the text is copied with zero padding so a multi-byte character cut at the end cannot be read
// past the block; it passes the bounds of KwXmlGate (size, nesting, entities, attributes, no
// document type); only the outer element is parsed (a state has no children) and it must be
// complete, so a chunk cut inside its attribute list is refused instead of loading half a state;
// a preset name longer than any file name is refused. Only the names a state carries reach the
// reader: another outer element is refused unread, and attributes a state does not have are left
// out (a load ignores them anyway), so what earlier texts carried never slows a later restore.
class KwStateChunk
{
public:
    static void write (const juce::XmlElement& state, juce::MemoryBlock& destData);
    static std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes);

    // The same checks for a state text that arrives without the envelope.
    static std::unique_ptr<juce::XmlElement> parseStateText (const juce::String& text);

    // The tag of the empty element that read() and parseStateText() give for a complete, bounded
    // element of another kind.
    static constexpr const char* foreignElementTag = "FOREIGN";

    // The outer element "VUVOZIR2" and the names of the state's attributes: the version, the
    // preset's name and path, the ten "uistate" texts and every parameter ID.
    static const KwXmlGate::Names& stateNames();
};
