/*
 * Checks a VST2 bank byte by byte and copies out the plug-in chunk it wraps, or returns nothing
 * with the reason in error. The checks run in a fixed order (magic, header length, bank kind,
 * version, plug-in ID, chunk size), so each later read rests on the length checks before it.
 */
#include "StateBank.h"

namespace orvikhost
{
namespace
{
// Reads the big-endian 32-bit field at offset; the caller must first make sure offset + 4 bytes
// lie inside the bank.
juce::int32 fieldAt (const juce::MemoryBlock& bank, int offset)
{
    return (juce::int32) juce::ByteOrder::bigEndianInt (static_cast<const char*> (bank.getData()) + offset);
}

juce::int32 fourCharacters (const char* text)
{
    return (juce::int32) juce::ByteOrder::bigEndianInt (text);
}

// A four-character code as it reads, or its number when it is not printable.
juce::String codeText (juce::int32 code)
{
    // Most significant byte first, so a code reads back in the order it is written; the trailing 0
    // ends the string.
    const char characters[] = { (char) (code >> 24), (char) (code >> 16), (char) (code >> 8), (char) code, 0 };
    // Any byte outside the printable range, including one that reads negative where char is
    // signed, falls back to the hex form.
    for (int i = 0; i < 4; ++i)
        if (characters[i] < 0x20 || characters[i] > 0x7e)
            return "0x" + juce::String::toHexString (code);
    return "'" + juce::String (characters) + "'";
}
} // namespace

std::optional<juce::MemoryBlock> StateBank::chunkOf (const juce::MemoryBlock& bank, juce::int32 pluginId,
                                                     juce::String& error)
{
    // The header's own size field (bytes 4 to 7) is left unread: hosts write it as 0, as the
    // framework does, or as what follows it, and the chunk's size alone says where the bank ends.
    constexpr int fxMagicOffset = 8, versionOffset = 12, pluginIdOffset = 16;

    if (bank.getSize() < 8 || fieldAt (bank, 0) != fourCharacters ("CcnK"))
    {
        error = "not a VST2 bank or program (it does not begin with 'CcnK')";
        return std::nullopt;
    }
    // Only past this check may fields beyond the first eight bytes be read, up to the chunk size
    // ending at byte 160.
    if (bank.getSize() < (size_t) headerBytes)
    {
        error = "the bank ends inside its header (" + juce::String (bank.getSize()) + " of "
                + juce::String (headerBytes) + " bytes)";
        return std::nullopt;
    }
    if (const auto kind = fieldAt (bank, fxMagicOffset); kind != fourCharacters ("FBCh"))
    {
        error = "a VST2 file of kind " + codeText (kind) + ", not a bank of one chunk ('FBCh')";
        return std::nullopt;
    }
    if (const auto version = fieldAt (bank, versionOffset); version != 1 && version != 2)
    {
        error = "a bank of version " + juce::String (version) + ": only versions 1 and 2 are read";
        return std::nullopt;
    }
    // A pluginId of 0 skips this check and accepts a bank for any plug-in.
    if (const auto madeFor = fieldAt (bank, pluginIdOffset); pluginId != 0 && madeFor != pluginId)
    {
        error = "a bank of the plug-in " + codeText (madeFor) + ", not of this one (" + codeText (pluginId) + ")";
        return std::nullopt;
    }
    const auto chunkSize = (juce::int64) fieldAt (bank, chunkSizeOffset);
    if (chunkSize < 0)
    {
        error = "the bank's chunk has a negative size (" + juce::String (chunkSize) + ")";
        return std::nullopt;
    }
    const auto bytesAfterHeader = (juce::int64) bank.getSize() - headerBytes;
    // The sizes must match exactly, so trailing bytes fail too: a 200-byte bank needs a chunk size
    // of 40.
    if (chunkSize != bytesAfterHeader)
    {
        error = "the bank's chunk should be " + juce::String (chunkSize) + " bytes, and "
                + juce::String (bytesAfterHeader) + " follow its header";
        return std::nullopt;
    }
    // A chunk size of 0 yields an empty block, which is still a success.
    return juce::MemoryBlock (static_cast<const char*> (bank.getData()) + headerBytes, (size_t) chunkSize);
}
} // namespace orvikhost
