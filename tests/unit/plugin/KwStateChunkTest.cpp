/*
 * Tests how the plugin's state chunk is written and read back. KwStateChunk::write must produce
 * exactly the bytes the framework's own copyXmlToBinary writes. KwStateChunk::read must return the
 * XML for a sound chunk and nullptr for damaged, malformed, over-deep or over-long input.
 * parseStateText keeps only the attribute names listed in stateNames, and it turns a complete
 * element with another tag into a foreignElementTag element with no attributes. The last tests
 * check these rules against a real Vuvozir2AudioProcessor, including how a foreign chunk affects
 * its initialRestore flag.
 */
#include "ChunkEnvelope.h"
#include "plugin/KwStateChunk.h"
#include "plugin/KwXmlGate.h"
#include "plugin/PluginProcessor.h"
#include "ScopedHome.h"

#include <gtest/gtest.h>

namespace
{
// The preset name holds an ampersand, quotes and angle brackets, so a round trip also proves the
// text is escaped on write and unescaped on read.
juce::XmlElement sampleState()
{
    juce::XmlElement xml ("VUVOZIR2");
    xml.setAttribute ("presetName", "Warm & \"wide\" <1>");
    xml.setAttribute ("low_bandctrl_in", 0.25);
    xml.setAttribute ("low_unit1_fxtype", 5.0);
    return xml;
}
} // namespace

TEST (KwStateChunk, WritesTheFrameworkEnvelope)
{
    juce::MemoryBlock ours, framework;
    KwStateChunk::write (sampleState(), ours);
    juce::AudioProcessor::copyXmlToBinary (sampleState(), framework);
    EXPECT_EQ (ours, framework);

    const auto* bytes = static_cast<const juce::uint8*> (ours.getData());
    // The first word must be the framework's four-byte magic value, read little-endian.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    // The length word counts the text plus its zero terminator but not the 8-byte header, so a
    // 100-byte block carries 91.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) ours.getSize() - 9);
    // The block always ends with the terminator byte that the length includes.
    EXPECT_EQ (bytes[ours.getSize() - 1], 0);
}

TEST (KwStateChunk, ReadsWhatItWrites)
{
    juce::MemoryBlock block;
    KwStateChunk::write (sampleState(), block);
    auto xml = KwStateChunk::read (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    const auto expected = sampleState();
    // Passing false compares attributes in order, so read must keep the order write used.
    EXPECT_TRUE (xml->isEquivalentTo (&expected, false));
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Warm & \"wide\" <1>");
    // The number 5.0 was stored through setAttribute as the text "5.0", and it reads back as that
    // same string.
    EXPECT_EQ (xml->getStringAttribute ("low_unit1_fxtype"), "5.0");
}

TEST (KwStateChunk, RefusesDamagedChunks)
{
    juce::MemoryBlock good;
    KwStateChunk::write (sampleState(), good);

    // Overwrites the second 32-bit word, bytes 4 to 7, in little-endian order whatever the host
    // byte order is.
    auto withLength = [&] (juce::uint32 length)
    {
        auto block = good;
        static_cast<juce::uint32*> (block.getData())[1] = juce::ByteOrder::swapIfBigEndian (length);
        return block;
    };
    auto withMagic = [&] (juce::uint8 firstByte)
    {
        auto block = good;
        static_cast<juce::uint8*> (block.getData())[0] = firstByte;
        return block;
    };

    // Each of these must be refused. 0x80000000 is negative when read as a signed int, and
    // good.getSize() - 20 ends the text before the element closes.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "empty", juce::MemoryBlock() },
        { "header only", juce::MemoryBlock (good.getData(), 8) },
        { "wrong magic", withMagic (0x57) },
        { "zero length", withLength (0) },
        { "negative length", withLength (0x80000000u) },
        { "not xml", chunkOf ("hello, this is not a state") },
        { "cut inside the attributes", juce::MemoryBlock (good.getData(), good.getSize() / 2) },
        { "length shorter than the text", withLength ((juce::uint32) good.getSize() - 20) },
        { "cut before the closing mark", juce::MemoryBlock (good.getData(), good.getSize() - 3) },
        { "junk after the element", chunkOf ("<VUVOZIR2 a=\"1\"/>junk") },
        { "unclosed element", chunkOf ("<VUVOZIR2 a=\"1\">") },
        { "document type", chunkOf ("<!DOCTYPE x [<!ENTITY a \"&a;\">]><VUVOZIR2 a=\"&a;\"/>") },
        { "lower-case document type", chunkOf ("<!doctype x><VUVOZIR2 a=\"1\"/>") },
    };

    for (const auto& [name, block] : cases)
        EXPECT_EQ (KwStateChunk::read (block.getData(), (int) block.getSize()), nullptr) << name;

    // A null pointer is refused even when it comes with a positive size.
    EXPECT_EQ (KwStateChunk::read (nullptr, 100), nullptr);
    EXPECT_EQ (KwStateChunk::read (good.getData(), -5), nullptr);
}

TEST (KwStateChunk, AcceptsTheFrameworksLooseEnds)
{
    // A length past the end reads the bytes present; a length that stops at the zero byte is exact.
    juce::MemoryBlock good;
    KwStateChunk::write (sampleState(), good);
    auto longer = good;
    // A length of one million runs far past the block, yet reading stops at the bytes actually
    // present.
    static_cast<juce::uint32*> (longer.getData())[1] = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 1000000);
    EXPECT_NE (KwStateChunk::read (longer.getData(), (int) longer.getSize()), nullptr);

    // Whitespace around the single root element is allowed.
    const auto padded = chunkOf ("  <VUVOZIR2 a=\"1\"/>  \n");
    EXPECT_NE (KwStateChunk::read (padded.getData(), (int) padded.getSize()), nullptr);
    // Child elements do not cause a refusal, and the root's attributes still come through.
    const auto withChildren = chunkOf ("<VUVOZIR2 low_bandctrl_in=\"1\"><x/></VUVOZIR2>");
    auto xml = KwStateChunk::read (withChildren.getData(), (int) withChildren.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("low_bandctrl_in"), "1");
}

TEST (KwStateChunk, DeepNestingDoesNotExhaustTheStack)
{
    // The text opens 200000 nested elements and never closes them. It must be refused without
    // running out of stack.
    const auto block = chunkOf ("<VUVOZIR2>" + juce::String::repeatedString ("<a>", 200000));
    EXPECT_EQ (KwStateChunk::read (block.getData(), (int) block.getSize()), nullptr);
}

TEST (KwStateChunk, MultiByteCharacterCutAtTheEndIsNotReadPastTheBlock)
{
    // The last byte starts a four-byte character; the block ends there. Run under the address
    // sanitizer this would catch a read past the block.
    const char text[] = "<VUVOZIR2 presetName=\"\xF0";
    juce::HeapBlock<char> block (8 + sizeof (text) - 1);
    // The length is sizeof(text) - 1, so no terminator is counted and the block ends exactly on
    // the 0xF0 lead byte.
    const juce::uint32 header[] = { juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x21324356),
                                    juce::ByteOrder::swapIfBigEndian ((juce::uint32) (sizeof (text) - 1)) };
    std::memcpy (block.get(), header, 8);
    std::memcpy (block.get() + 8, text, sizeof (text) - 1);
    EXPECT_EQ (KwStateChunk::read (block.get(), (int) (8 + sizeof (text) - 1)), nullptr);
}

TEST (KwStateChunk, PresetNameLongerThanAnyFileNameIsRefused)
{
    auto withName = [] (int length)
    {
        auto state = sampleState();
        state.setAttribute ("presetName", juce::String::repeatedString ("n", length));
        juce::MemoryBlock block;
        KwStateChunk::write (state, block);
        return KwStateChunk::read (block.getData(), (int) block.getSize());
    };
    // A name of exactly maxNameLength is accepted and one character more is refused, so the limit
    // is inclusive.
    EXPECT_NE (withName (KwXmlGate::maxNameLength), nullptr);
    EXPECT_EQ (withName (KwXmlGate::maxNameLength + 1), nullptr);
    EXPECT_EQ (KwStateChunk::parseStateText ("<VUVOZIR2 presetName=\"" + juce::String::repeatedString ("n", 600) + "\"/>"), nullptr);
}

TEST (KwStateChunk, NamesAreTheOnesAStateCarries)
{
    // Exactly what the processor writes: a name missing here would be dropped from every restore.
    ScopedHome home;
    Vuvozir2AudioProcessor processor;
    juce::XmlElement state (processor.stateTag);
    processor.saveStateToXML (state);
    // Each saved attribute appears once in stateNames and the two counts match, so the names read
    // are exactly the names the processor writes.
    const auto& names = KwStateChunk::stateNames();
    EXPECT_TRUE (state.hasTagName (names.rootTag));
    EXPECT_EQ ((int) names.attributes.size(), state.getNumAttributes());
    for (int i = 0; i < state.getNumAttributes(); ++i)
        EXPECT_EQ (names.attributes.count (state.getAttributeName (i).toStdString()), 1u) << state.getAttributeName (i);
}

TEST (KwStateChunk, UnknownNamesAreLeftOutAndAForeignTagRefused)
{
    // Names of other versions or of no version at all: the state loads without them, and every
    // parameter keeps its own value.
    juce::String text ("<vuvozir2 low_bandctrl_in=\"0.25\"");
    for (int i = 0; i < 50; ++i)
        text << " unknown" << i << juce::String::repeatedString ("n", 200) << "=\"" << i << "\"";
    text << " presetName=\"Kept\" low_unit1_fxtype=\"5\"/>";
    const auto xml = KwStateChunk::parseStateText (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumAttributes(), 3);
    EXPECT_EQ (xml->getStringAttribute ("low_bandctrl_in"), "0.25");
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Kept");
    EXPECT_EQ (xml->getStringAttribute ("low_unit1_fxtype"), "5");

    // Another kind of element, complete and within the bounds, is told apart from damage without
    // its names being read; an incomplete one is damage.
    const auto foreign = KwStateChunk::parseStateText ("<OTHER low_bandctrl_in=\"0.25\" other" + text.substring (10));
    ASSERT_NE (foreign, nullptr);
    EXPECT_EQ (foreign->getTagName(), KwStateChunk::foreignElementTag);
    EXPECT_EQ (foreign->getNumAttributes(), 0);
    EXPECT_EQ (KwStateChunk::parseStateText ("<OTHER a=\"1\">"), nullptr);
    // A foreign element that is deeply nested and never closed counts as damage, not as foreign.
    EXPECT_EQ (KwStateChunk::parseStateText ("<OTHER>" + juce::String::repeatedString ("<a>", 100)), nullptr);
}

TEST (KwStateChunk, AForeignChunkEndsTheStartupWindowAndChangesNothingElse)
{
    ScopedHome home;
    Vuvozir2AudioProcessor processor;
    processor.presetNameValue = juce::String ("Kept");
    juce::MemoryBlock before;
    processor.getStateInformation (before);

    // This element never closes, so the chunk is damaged. It is refused and initialRestore stays
    // set.
    const auto damaged = chunkOf ("<OTHER presetName=\"x\">");
    processor.setStateInformation (damaged.getData(), (int) damaged.getSize());
    EXPECT_TRUE (processor.initialRestore.load());

    const auto foreign = chunkOf ("<OTHER presetName=\"x\" low_bandctrl_in=\"0.9\"/>");
    // A complete foreign element clears initialRestore but applies none of its values, so the
    // state written afterwards is byte-for-byte the earlier one.
    processor.setStateInformation (foreign.getData(), (int) foreign.getSize());
    EXPECT_FALSE (processor.initialRestore.load());
    juce::MemoryBlock after;
    processor.getStateInformation (after);
    EXPECT_EQ (after, before);
}
