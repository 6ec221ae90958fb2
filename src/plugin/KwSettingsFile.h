#pragma once

#include "KwBoundedFileRead.h"
#include "KwXmlGate.h"

#include <memory>
#include <optional>
#include <thread>

#include <juce_core/juce_core.h>

// The per-user settings file in the framework's XML properties form: a "PROPERTIES" element
// holding one "VALUE" element per key, with the key in "name" and the text in "val".
//
// The framework's own properties file reads its file whenever it is made, and reads it unchecked:
// a file replaced after our check (another instance saving, a sync tool, an editor) could hold a
// text that loops that reader, and with it the host's creation of the plug-in. So the keys come
// from the text that passed the gate: a load reads the path once, each save reads it once more
// under the lock to merge over it, through the same gate, and nothing else opens it.
//
// Every instance in every process shares the file: a host that runs each plug-in in a process of
// its own has as many writers as plug-ins. A save therefore merges this instance's own changes
// over the file as it is under a lock on the file (the lock file beside it: the settings file
// itself is replaced by rename, so its inode changes with every save), writes the result whole to
// a hidden successor, flushes it and renames it over the file.
class KwSettingsFile : public juce::PropertySet
{
public:
    enum class Outcome
    {
        // No file: every key keeps its default.
        missing,
        read,
        // Not a regular file, too large, or not a properties text that passes the gate.
        damaged,
        // A file that could not be read now (no right to, a disk's error, no descriptor left):
        // every key keeps its default, and the file stays as it is for a later save to merge over.
        unreadable
    };

    explicit KwSettingsFile (const juce::File& file);
    // Waits for a save asked for with saveSoon() only `settingsCloseMs` (the close that destroys
    // the instance holds the message thread's owner): a save still under way then goes on without
    // the instance, on its thread, which keeps what it needs, and the process's exit waits for it
    // (`settingsExitMs`). No setting asked to be saved is lost with the instance.
    ~KwSettingsFile() override;

    const juce::File& getFile() const noexcept { return file; }
    // The file every save of `file` holds the lock of, from whichever process.
    static juce::File lockFileOf (const juce::File& file);

    // Reads the file once and takes its keys when it is a good properties text; keeps none otherwise.
    Outcome load();
    // After a damaged load: renames the file read with the suffix ".damaged", so the user can still
    // look at it, as a save does with a damaged file it meets. A file another instance or a tool
    // put in its place since is left alone: it was not read, and may be good. False when the
    // damaged file is still in place.
    bool setAside() const;

    // Whether a key changed since the last save that was written (or the last load).
    bool needsToBeSaved() const;
    // Counts the keys as they are now as the ones this instance has in the file: only later
    // changes are its own (defaults filled in after a load are no change of the user's).
    void markSaved();
    // When any key changed, saves on the calling thread: writes the keys this instance changed
    // over the file as it is now, read again through the gate under the file's lock, so that no
    // change another instance or process saved since is undone. A missing file takes every key of
    // this instance, and so does a damaged one, once set aside as a load sets it aside; a file
    // that is there and cannot be read now fails the save. The file is replaced whole or not at
    // all; on failure the change stays to be saved by the next save.
    bool saveIfNeeded();
    // Message thread: saves as saveIfNeeded() does, on a thread of the file's own, and returns at
    // once. The write ends with the disk's flush, since the successor must be whole before it
    // replaces the file, and on a busy disk that flush takes a hundred milliseconds and more: the
    // message thread runs in the host's idle calls, where its GUI thread would wait for it. A
    // change made while a save runs is saved after it.
    void saveSoon();
    // Waits until every save asked for is written (or failed). For tests: nothing else waits so.
    void finishSaves();

    // What a settings text may hold; attributes the framework does not write are left out unread.
    static const KwXmlGate::Names& names();

protected:
    void propertyChanged() override;

private:
    // What a save needs, shared with the saving thread, which may outlive the instance.
    struct Saver;

    // Takes the keys as they stand when any changed since they were last taken; false otherwise.
    bool handKeysToSaver();

    const juce::File file;
    // The file the last load met at the path.
    std::optional<KwBoundedFileRead::FileIdentity> loaded;
    bool needsWriting = false;
    const std::shared_ptr<Saver> saver;
    std::thread saverThread;

    JUCE_DECLARE_NON_COPYABLE (KwSettingsFile)
};
