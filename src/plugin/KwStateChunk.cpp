#include "KwStateChunk.h"

#include "params/VuVOZIR2_ParamProfile.h"

namespace
{
// The framework's chunk magic ("VC2!" read as a little-endian number).
constexpr juce::uint32 chunkMagic = 0x21324356;
constexpr int headerBytes = 8;
// Room for the continuation bytes of a multi-byte character cut at the end of the text.
constexpr int paddingBytes = 4;

bool endsWithCompleteElement (const juce::String& text, const juce::String& tagName)
{
    const auto trimmed = text.trimEnd();
    if (trimmed.endsWith ("/>"))
        return true;
    return trimmed.endsWithChar ('>') && trimmed.contains ("</" + tagName);
}
} // namespace

void KwStateChunk::write (const juce::XmlElement& state, juce::MemoryBlock& destData)
{
    juce::AudioProcessor::copyXmlToBinary (state, destData);
}

std::unique_ptr<juce::XmlElement> KwStateChunk::read (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= headerBytes)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != chunkMagic)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length <= 0)
        return {};

    const int textBytes = juce::jmin (sizeInBytes - headerBytes, length);
    // The closing zero byte may be counted; anything beyond that is no state, and copying it first
    // would already cost what the bound is there to save.
    if (textBytes > KwXmlGate::maxTextBytes + 1)
        return {};
    juce::MemoryBlock padded ((size_t) (textBytes + paddingBytes), true);
    padded.copyFrom (bytes + headerBytes, 0, (size_t) textBytes);

    return parseStateText (juce::String::fromUTF8 (static_cast<const char*> (padded.getData()), textBytes));
}

const KwXmlGate::Names& KwStateChunk::stateNames()
{
    static const auto& names = *[] {
        auto* made = new KwXmlGate::Names();
        made->rootTag = "VUVOZIR2";
        for (const char* name : { "pluginVersion", "presetName", "lastPresetFolder", "fxOrder1", "fxOrder2", "fxOrder3",
                                   "fxHideStates1", "fxHideStates2", "fxHideStates3", "bandViewPos1", "bandViewPos2",
                                   "bandViewPos3", "lockStates" })
            made->attributes.insert (name);
        for (const auto& id : VuVOZIR2_ParamProfile::shared().paramIds)
            made->attributes.insert (id.toStdString());
        return made;
    }();
    return names;
}

std::unique_ptr<juce::XmlElement> KwStateChunk::parseStateText (const juce::String& text)
{
    juce::String foreignTag;
    auto element = KwXmlGate::parse (text, true, stateNames(), nullptr, &foreignTag);
    if (element == nullptr)
    {
        // A complete element of another kind is no damaged chunk: it stands for a state that is
        // not ours (which still ends the start-up window), without its names ever being read.
        if (foreignTag.isNotEmpty() && endsWithCompleteElement (text, foreignTag))
            return std::make_unique<juce::XmlElement> (foreignElementTag);
        return {};
    }
    if (! endsWithCompleteElement (text, element->getTagName()))
        return {};
    // The name shows in the top bar and becomes a file name on the next Save.
    if (element->getStringAttribute ("presetName").length() > KwXmlGate::maxNameLength)
        return {};
    return element;
}
