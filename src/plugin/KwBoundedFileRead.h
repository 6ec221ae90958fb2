#pragma once

#include <juce_core/juce_core.h>

#include <utility>

#include <sys/types.h>

// Reads a file from outside whole, as the settings file, preset archives and unit presets need
// it: a name a user or another program may have pointed at a pipe, a device or a file of any
// size must neither hang the reader nor flood it.
//
// Any thread but the audio thread: the settings are read on whichever host thread makes the
// plug-in, the presets on the message thread. Each call keeps nothing between calls and shares
// nothing with another: it opens, reads and closes a descriptor of its own, builds the text in
// a buffer of its own and only then hands it over to the caller's `contents`, so two calls may
// run at once on different threads. It allocates and does file work, so never on the audio thread.
class KwBoundedFileRead
{
public:
    enum class ReadOutcome
    {
        read,
        // The name leads to no file (nothing there, a dangling link or a loop of links).
        missing,
        notRegularFile,
        tooLarge,
        // There is a file, and it could not be read now (no right to, a disk's error, no
        // descriptor left).
        failed
    };

    // Device and inode: which file a name led to.
    using FileIdentity = std::pair<dev_t, ino_t>;

    // Reads a regular file whole into `contents`, at most `maxBytes` of it whatever size the file
    // claims; never waits on a pipe. `contents` is left as it was unless the outcome is `read`.
    // `identity` (optional) receives the file the name led to when it named one.
    static ReadOutcome readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& contents,
                                        FileIdentity* identity = nullptr);

    // The file `file` leads to now, following links; nothing when it names none.
    static bool identityOf (const juce::File& file, FileIdentity& identity);
};
