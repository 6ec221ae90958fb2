/*
 * Tests how a typed file name becomes an entry name, an archive path and a preset name. They check
 * that a write produces a zip holding one deflated entry with the state's XML and leaves nothing
 * else in the folder, that a rewrite replaces the whole archive, and that a failed write leaves
 * other presets as they were. They also check that a read takes the first entry of any name and
 * gives null for anything that is not a zip holding XML. Each test that touches files works in a
 * TempFolder of its own.
 */
#include "plugin/KwPresetArchive.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
struct TempFolder
{
    // The process id in the name keeps test processes that run at once apart, and
    // getNonexistentChildFile picks another name if this one is taken.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("orvik-presets-" + juce::String ((int) ::getpid()), {});
    TempFolder() { folder.createDirectory(); }
    ~TempFolder()
    {
        // Read-only flags are cleared through the whole tree first, so that a test that left
        // something read-only still has its folder removed.
        folder.setReadOnly (false, true);
        folder.deleteRecursively();
    }
};

// The presetName attribute is what the read tests compare; the other attribute only gives the
// state a parameter value.
juce::XmlElement sampleState (const juce::String& name)
{
    juce::XmlElement xml ("VUVOZIR2");
    xml.setAttribute ("presetName", name);
    xml.setAttribute ("low_bandctrl_in", 0.25);
    return xml;
}

// Gives the entries' names in the archive's order, so a comparison with a one-name array also
// proves there is exactly one entry.
juce::StringArray entryNames (const juce::File& archive)
{
    juce::ZipFile zip (archive);
    juce::StringArray names;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        names.add (zip.getEntry (i)->filename);
    return names;
}
} // namespace

TEST (KwPresetArchive, SaveAsNamesGiveEntryAndArchive)
{
    const juce::File folder ("/p/Presets #2");
    struct Row
    {
        const char* typed;
        const char* entry;
        const char* archive;
        const char* presetName;
    };
    // The typed name, what the entry and archive are expected to be called, and the preset name.
    // For example, "Pad #1: soft?" loses '#', ':' and '?' and comes out as "Pad 1 soft". A
    // lowercase ".zip" is dropped, while "Warm.ZIP" keeps its suffix and gets ".zip" added.
    const Row rows[] = {
        { "Warm", "Warm.kwpreset", "Warm.zip", "Warm" },
        { "Warm.zip", "Warm.kwpreset", "Warm.zip", "Warm" },
        { "Warm.KWPRESET", "Warm.KWPRESET", "Warm.zip", "Warm" },
        { "Warm.kwpreset", "Warm.kwpreset", "Warm.zip", "Warm" },
        { "Pad #1: soft?", "Pad 1 soft.kwpreset", "Pad 1 soft.zip", "Pad 1 soft" },
        { "Warm.ZIP", "Warm.ZIP.kwpreset", "Warm.ZIP.zip", "Warm.ZIP" },
    };
    for (const auto& row : rows)
    {
        const auto target = KwPresetArchive::forChosenFile (folder.getChildFile (row.typed));
        ASSERT_TRUE (target.has_value()) << row.typed;
        // The folder the user chose is kept as it is, "#" included.
        EXPECT_EQ (target->entry.getParentDirectory(), folder) << row.typed;
        EXPECT_EQ (target->entry.getFileName(), row.entry) << row.typed;
        EXPECT_EQ (target->archive, folder.getChildFile (row.archive)) << row.typed;
        EXPECT_EQ (target->presetName(), row.presetName) << row.typed;
    }

    // Names that leave nothing once the extension and the unusable characters are dropped give no
    // target at all.
    for (const char* nothing : { ".zip", "?", "#:" })
        EXPECT_FALSE (KwPresetArchive::forChosenFile (folder.getChildFile (nothing)).has_value()) << nothing;

    // An existing archive is kept as it is given, and its entry's name is taken from the archive's
    // base name.
    const auto current = KwPresetArchive::forCurrentPreset (juce::File ("/p/Bass/Deep.zip"));
    EXPECT_EQ (current.archive, juce::File ("/p/Bass/Deep.zip"));
    EXPECT_EQ (current.entry.getFileName(), "Deep.kwpreset");
}

TEST (KwPresetArchive, WritesOneDeflateEntryAndNothingBeside)
{
    TempFolder temp;
    // Dereferenced unchecked: the test above shows that "Warm" always yields a target.
    const auto target = *KwPresetArchive::forChosenFile (temp.folder.getChildFile ("Warm"));
    // An unrelated file with the entry's name must survive a save.
    temp.folder.getChildFile ("Warm.kwpreset").replaceWithText ("mine");
    const auto state = sampleState ("Warm");

    ASSERT_TRUE (KwPresetArchive::write (state, target).wasOk());

    const auto archive = temp.folder.getChildFile ("Warm.zip");
    EXPECT_EQ (entryNames (archive), juce::StringArray ("Warm.kwpreset"));
    juce::ZipFile zip (archive);
    // The first local header's method field: 8 is deflate.
    juce::MemoryBlock bytes;
    archive.loadFileAsData (bytes);
    ASSERT_GT (bytes.getSize(), 10u);
    // A zip local header is a 4-byte signature, then a 2-byte version and 2-byte flags, so the
    // method sits at offset 8, little-endian; the size check above ensures bytes 8 and 9 exist.
    EXPECT_EQ (juce::ByteOrder::littleEndianShort (static_cast<const char*> (bytes.getData()) + 8), 8);
    std::unique_ptr<juce::InputStream> entry (zip.createStreamForEntry (0));
    const auto text = entry->readEntireStreamAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<VUVOZIR2"));
    // The entry is exactly the element's default text, declaration and blank line included.
    EXPECT_EQ (text, state.toString());

    EXPECT_EQ (temp.folder.getChildFile ("Warm.kwpreset").loadFileAsString(), "mine");
    // Warm.zip and the unrelated Warm.kwpreset; counting again with hidden files shows that no
    // hidden temporary file is left behind.
    EXPECT_EQ (temp.folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false)
                   .size(),
               2);
    EXPECT_EQ (temp.folder.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 2);
}

TEST (KwPresetArchive, RewriteReplacesTheWholeArchive)
{
    TempFolder temp;
    const auto target = *KwPresetArchive::forChosenFile (temp.folder.getChildFile ("Warm"));
    auto big = sampleState ("Warm");
    // 400 seeded random values make the first archive clearly larger, so a smaller size after the
    // second write shows no old bytes were kept.
    for (int i = 0; i < 400; ++i)
        big.setAttribute ("extra" + juce::String (i), juce::String (juce::Random (i).nextInt64()));
    ASSERT_TRUE (KwPresetArchive::write (big, target).wasOk());
    const auto bigSize = target.archive.getSize();

    ASSERT_TRUE (KwPresetArchive::write (sampleState ("Warm"), target).wasOk());
    EXPECT_LT (target.archive.getSize(), bigSize);
    const auto back = KwPresetArchive::read (target.archive);
    ASSERT_NE (back, nullptr);
    const auto expected = sampleState ("Warm");
    EXPECT_TRUE (back->isEquivalentTo (&expected, false));
}

TEST (KwPresetArchive, FailedWriteKeepsTheOldPresetAndSaysSo)
{
    // Tests run as root, who writes into read-only folders: a folder standing where the archive
    // goes makes the final step fail for anyone.
    TempFolder temp;
    const auto target = *KwPresetArchive::forChosenFile (temp.folder.getChildFile ("Warm"));
    ASSERT_TRUE (KwPresetArchive::write (sampleState ("Old"), target).wasOk());
    const auto before = target.archive.loadFileAsString();

    // A directory standing at the archive's path makes the final step fail even for root.
    const auto folderInTheWay = temp.folder.getChildFile ("Dir.zip");
    folderInTheWay.createDirectory();
    const auto result = KwPresetArchive::write (sampleState ("New"), { temp.folder.getChildFile ("Dir.kwpreset"), folderInTheWay });
    EXPECT_TRUE (result.failed());
    EXPECT_FALSE (result.getErrorMessage().isEmpty());
    EXPECT_TRUE (folderInTheWay.isDirectory());
    EXPECT_EQ (target.archive.loadFileAsString(), before);
}

TEST (KwPresetArchive, ReadTakesTheFirstEntryWhateverItsName)
{
    TempFolder temp;
    const auto archive = temp.folder.getChildFile ("Other.zip");
    juce::ZipFile::Builder builder;
    const juce::String first = sampleState ("A").toString();
    const juce::String second = sampleState ("B").toString();
    // The first entry is not named like a preset, and the preset name read back is "A", so the
    // read goes by position, not by name.
    builder.addEntry (new juce::MemoryInputStream (first.toRawUTF8(), first.getNumBytesAsUTF8(), true), 9, "any/name.txt", juce::Time::getCurrentTime());
    builder.addEntry (new juce::MemoryInputStream (second.toRawUTF8(), second.getNumBytesAsUTF8(), true), 9, "B.kwpreset", juce::Time::getCurrentTime());
    {
        juce::FileOutputStream out (archive);
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }
    const auto xml = KwPresetArchive::read (archive);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "A");
}

TEST (KwPresetArchive, ReadRefusesWhatIsNotAnArchiveOfXml)
{
    TempFolder temp;
    const auto text = temp.folder.getChildFile ("text.zip");
    text.replaceWithText ("just text");
    EXPECT_EQ (KwPresetArchive::read (text), nullptr);
    EXPECT_EQ (KwPresetArchive::read (temp.folder.getChildFile ("missing.zip")), nullptr);
    // A directory passed as the archive also gives null.
    EXPECT_EQ (KwPresetArchive::read (temp.folder), nullptr);

    const auto notXml = temp.folder.getChildFile ("notxml.zip");
    juce::ZipFile::Builder builder;
    // A valid zip whose only entry is not XML: opening it works, but parsing it fails.
    builder.addEntry (new juce::MemoryInputStream ("no xml here", 11, true), 1, "a.kwpreset", juce::Time::getCurrentTime());
    {
        juce::FileOutputStream out (notXml);
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }
    EXPECT_EQ (KwPresetArchive::read (notXml), nullptr);
}
