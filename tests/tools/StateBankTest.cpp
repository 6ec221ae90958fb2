// The command-line host's reading of state files: VST2 banks around a plug-in's chunk.
#include "StateBank.h"

#include <gtest/gtest.h>

namespace
{
using orvikhost::StateBank;

// Four characters packed big-endian into one 32-bit id, the form that the bank's plug-in field
// holds.
const juce::int32 pluginId = (juce::int32) juce::ByteOrder::bigEndianInt ("Kw37");
// Fifteen bytes, which are the fourteen characters and the terminating zero.
const juce::MemoryBlock chunk ("<state a='1'/>", 15);

// Writes a bank field by field. The defaults make a valid version 1 bank for pluginId, and each
// test row changes one field to reach one case. The header runs 4+4+4+20+124+4 = 160 bytes, which
// is the total the cut-header reason reports.
struct Bank
{
    const char* magic = "CcnK";
    const char* kind = "FBCh";
    juce::int32 version = 1;
    juce::int32 madeFor = pluginId;
    juce::int32 byteSize = 0;
    juce::int32 reserved = 0; // version 2: the host's current program
    juce::int64 chunkSize = -1; // -1: the chunk's own
    int extraBytes = 0;
    int cutTo = -1;

    juce::MemoryBlock bytes() const
    {
        juce::MemoryOutputStream out;
        out.write (magic, 4);
        out.writeIntBigEndian (byteSize);
        out.write (kind, 4);
        for (auto field : { version, madeFor, (juce::int32) 7, (juce::int32) 1, reserved })
            out.writeIntBigEndian (field);
        // The 124 reserved bytes are filled with 0x5a whenever reserved is set, so the version 2
        // row also shows that nonzero filler is accepted.
        out.writeRepeatedByte (reserved != 0 ? 0x5a : 0, 124);
        // The size field is 32 bits, so the negative row's 0xfffffff0 is written as -16.
        out.writeIntBigEndian ((int) (chunkSize >= 0 ? chunkSize : (juce::int64) chunk.getSize()));
        out << chunk;
        // Bytes after the chunk: 3 of them make 18 bytes follow a stated size of 15.
        out.writeRepeatedByte ('x', (size_t) extraBytes);
        auto block = out.getMemoryBlock();
        // Truncation for the short cases. A cut at 100 ends inside the header, and headerBytes + 5
        // leaves 5 of the chunk's 15 bytes.
        if (cutTo >= 0)
            block.setSize ((size_t) cutTo);
        return block;
    }
};

// byteSize counts what follows its own field: 160 - 8 + 15 = 167, written in the rows as 152 + 15.
// An askedFor of 0 accepts a bank made for any plug-in.
TEST (StateBank, BanksOfVersionOneAndTwoGiveTheirChunk)
{
    const struct
    {
        const char* what;
        Bank bank;
        juce::int32 askedFor;
    } rows[] = {
        { "version 1, as the framework writes it", {}, pluginId },
        { "version 2, current program and reserved bytes set", { "CcnK", "FBCh", 2, pluginId, 0, 3 }, pluginId },
        { "the size after the header's size field given", { "CcnK", "FBCh", 2, pluginId, 152 + 15 }, pluginId },
        { "a bank of another plug-in, asked for any", { "CcnK", "FBCh", 1, 0x41626364 }, 0 },
    };
    for (const auto& row : rows)
    {
        juce::String error;
        const auto found = StateBank::chunkOf (row.bank.bytes(), row.askedFor, error);
        ASSERT_TRUE (found.has_value()) << row.what << ": " << error;
        EXPECT_EQ (*found, chunk) << row.what;
    }

    // A bank may hold an empty chunk: what to make of it is the plug-in's business.
    Bank empty;
    empty.chunkSize = 0;
    // The cut at the header leaves nothing after a size of 0. The emptyAndMore case below keeps
    // the 15 chunk bytes after it, and it is refused.
    empty.cutTo = StateBank::headerBytes;
    juce::String error;
    const auto found = StateBank::chunkOf (empty.bytes(), pluginId, error);
    ASSERT_TRUE (found.has_value()) << error;
    EXPECT_TRUE (found->isEmpty());
}

TEST (StateBank, AnythingElseIsRefusedWithItsReason)
{
    Bank cutHeader, cutChunk, longer, emptyAndMore, negative, otherPlugin;
    cutHeader.cutTo = 100;
    cutChunk.cutTo = StateBank::headerBytes + 5;
    longer.extraBytes = 3;
    emptyAndMore.chunkSize = 0;
    // Stored in 64 bits here, this value becomes -16 once written into the 32-bit size field.
    negative.chunkSize = 0xfffffff0;
    otherPlugin.madeFor = 0x41626364;
    Bank notABank, parameters, program, version0, version3;
    notABank.magic = "RIFF";
    parameters.kind = "FxBk";
    program.kind = "FPCh";
    version0.version = 0;
    version3.version = 3;

    const struct
    {
        Bank bank;
        const char* reason;
    } rows[] = {
        { notABank, "does not begin with 'CcnK'" },
        { cutHeader, "ends inside its header (100 of 160 bytes)" },
        { parameters, "of kind 'FxBk'" },
        { program, "of kind 'FPCh'" },
        { version0, "version 0" },
        { version3, "version 3" },
        { otherPlugin, "plug-in 'Abcd', not of this one ('Kw37')" },
        { cutChunk, "should be 15 bytes, and 5 follow" },
        { longer, "should be 15 bytes, and 18 follow" },
        { emptyAndMore, "should be 0 bytes, and 15 follow" },
        { negative, "negative size (-16)" },
    };
    for (const auto& row : rows)
    {
        juce::String error;
        EXPECT_FALSE (StateBank::chunkOf (row.bank.bytes(), pluginId, error).has_value()) << row.reason;
        EXPECT_TRUE (error.contains (row.reason)) << error;
    }
    juce::String error;
    // An empty block is refused for its missing magic, which the reason names, rather than for its
    // length.
    EXPECT_FALSE (StateBank::chunkOf ({}, pluginId, error).has_value());
    EXPECT_TRUE (error.contains ("'CcnK'")) << error;
}
} // namespace
