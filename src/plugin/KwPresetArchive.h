#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

// A whole-plug-in preset on disk: a zip archive named after the preset, holding one deflate
// entry "<name>.kwpreset" with the state XML as text.
class KwPresetArchive
{
public:
    // The entry and the archive that a save writes.
    struct Target
    {
        juce::File entry;   // names the entry inside the archive; never written to disk
        juce::File archive;

        juce::String presetName() const { return entry.getFileNameWithoutExtension(); }
    };

    static constexpr const char* entryExtension = ".kwpreset";
    static constexpr const char* archiveExtension = ".zip";

    // Save of the current preset: the same archive again.
    static Target forCurrentPreset (const juce::File& currentPreset);

    // Save As from what the user typed in the chooser. Only the file name is made legal: the
    // folder is the one the user chose. Nothing when the name reduces to nothing.
    static std::optional<Target> forChosenFile (const juce::File& chosen);

    // Writes the archive beside its destination and renames it over an existing one only when it
    // is complete, so a failed write leaves the old preset as it was.
    static juce::Result write (const juce::XmlElement& state, const Target& target);

    // The first entry, whatever its name, parsed as a state text; nothing when the file is
    // missing, not an archive, empty, not XML or far too large to be a preset.
    static std::unique_ptr<juce::XmlElement> read (const juce::File& archive);
};
