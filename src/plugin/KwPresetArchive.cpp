#include "KwPresetArchive.h"

#include "KwBoundedFileRead.h"
#include "KwFolderMaker.h"
#include "KwPresetFolder.h"
#include "KwStateChunk.h"

namespace
{
constexpr int compressionLevel = 1;
constexpr int writeBufferSize = 16384;
// A state is some tens of kilobytes; an entry that unpacks to more than this is no preset.
constexpr int maxEntryBytes = 16 * 1024 * 1024;
// Even an entry stored without compression fits, with room for the archive's own records.
constexpr size_t maxArchiveBytes = (size_t) maxEntryBytes + 1024 * 1024;

juce::String withoutZipSuffix (const juce::String& name)
{
    return name.endsWith (KwPresetArchive::archiveExtension)
               ? name.dropLastCharacters ((int) std::strlen (KwPresetArchive::archiveExtension))
               : name;
}
} // namespace

KwPresetArchive::Target KwPresetArchive::forCurrentPreset (const juce::File& currentPreset)
{
    return { currentPreset.withFileExtension (entryExtension), currentPreset.withFileExtension (archiveExtension) };
}

std::optional<KwPresetArchive::Target> KwPresetArchive::forChosenFile (const juce::File& chosen)
{
    const auto name = KwPresetFolder::legalFileName (withoutZipSuffix (chosen.getFileName()));
    if (name.isEmpty())
        return std::nullopt;

    auto entry = chosen.getParentDirectory().getChildFile (name);
    if (! entry.hasFileExtension (entryExtension))
        entry = entry.getSiblingFile (name + entryExtension);

    if (entry.getFileNameWithoutExtension().isEmpty())
        return std::nullopt;

    return Target { entry, entry.withFileExtension (archiveExtension) };
}

juce::Result KwPresetArchive::write (const juce::XmlElement& state, const Target& target)
{
    const auto folder = target.archive.getParentDirectory();
    if (! KwFolderMaker::make (folder))
        return juce::Result::fail ("Cannot create the folder " + folder.getFullPathName());
    if (target.archive.isDirectory())
        return juce::Result::fail (target.archive.getFullPathName() + " is a folder");
    if (KwPresetFolder::isWriteProtected (target.archive))
        return juce::Result::fail (target.archive.getFullPathName() + " is read-only");

    // The entry is built in memory: staging it as a file beside the archive would replace any
    // unrelated file of that name.
    juce::MemoryOutputStream text;
    state.writeTo (text);

    juce::ZipFile::Builder builder;
    builder.addEntry (new juce::MemoryInputStream (text.getMemoryBlock(), true), compressionLevel,
                      target.entry.getFileName(), juce::Time::getCurrentTime());

    // Hidden and without the archive's extension, so a write cut short never shows up as a preset.
    const auto stagingFile = folder.getNonexistentChildFile ("." + target.archive.getFileName() + ".partial", {}, false);
    juce::TemporaryFile staging (target.archive, stagingFile);
    {
        juce::FileOutputStream out (staging.getFile(), writeBufferSize);
        if (out.failedToOpen())
            return juce::Result::fail ("Cannot write to " + folder.getFullPathName());
        if (! builder.writeToStream (out, nullptr))
            return juce::Result::fail ("Writing " + target.archive.getFileName() + " failed");
        out.flush();
        if (out.getStatus().failed())
            return juce::Result::fail ("Writing " + target.archive.getFileName() + " failed: "
                                       + out.getStatus().getErrorMessage());
    }

    if (! staging.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("Cannot replace " + target.archive.getFullPathName());

    return juce::Result::ok();
}

std::unique_ptr<juce::XmlElement> KwPresetArchive::read (const juce::File& archive)
{
    // Bounded and never waiting: the name may belong to a pipe or a link to a device.
    juce::MemoryBlock bytes;
    if (KwBoundedFileRead::readRegularFile (archive, maxArchiveBytes, bytes) != KwBoundedFileRead::ReadOutcome::read)
        return nullptr;

    juce::ZipFile zip (new juce::MemoryInputStream (bytes, false), true);
    if (zip.getNumEntries() < 1)
        return nullptr;

    std::unique_ptr<juce::InputStream> entry (zip.createStreamForEntry (0));
    if (entry == nullptr)
        return nullptr;

    // The sizes in the directory are the file's word only: the limit holds on what unpacks.
    juce::MemoryOutputStream text;
    if (text.writeFromInputStream (*entry, maxEntryBytes + 1) > maxEntryBytes)
        return nullptr;

    return KwStateChunk::parseStateText (text.toUTF8());
}
