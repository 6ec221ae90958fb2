#pragma once

#include "KwBoundedFileRead.h"
#include "KwXmlGate.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <juce_core/juce_core.h>

// The per-user settings file in the framework's XML properties form: a "PROPERTIES" element
// holding one "VALUE" element per key, with the key in "name" and the text in "val".
//
// The framework's own properties file reads its file whenever it is made, and reads it unchecked:
// a file replaced after our check (another instance saving, a sync tool, an editor) could hold a
// text that loops that reader, and with it the host's creation of the plug-in. So the keys come
// from the one text that passed the gate, the path is opened once for reading, and nothing
// else ever opens it but to write it.
class KwSettingsFile : public juce::PropertySet
{
public:
    enum class Outcome
    {
        // No file: every key keeps its default.
        missing,
        read,
        // Not a regular file, too large, unreadable, or not a properties text that passes the gate.
        damaged
    };

    explicit KwSettingsFile (const juce::File& file);
    // Finishes a save asked for with saveSoon(): no setting is lost with the instance.
    ~KwSettingsFile() override;

    const juce::File& getFile() const noexcept { return file; }

    // Reads the file once and takes its keys when it is a good properties text; keeps none otherwise.
    Outcome load();
    // After a damaged load: renames the file read with the suffix ".damaged", so the user can still
    // look at it. A file another instance or a tool put in its place since is left alone: it was
    // not read, and may be good. False when the damaged file is still in place.
    bool setAside() const;
    // Takes the keys of a "PROPERTIES" element that passed the gate with names().
    void takeKeys (const juce::XmlElement& properties);

    // Whether a key changed since the last save or load.
    bool needsToBeSaved() const;
    // Counts the keys as they are now as the ones this instance has in the file: only later
    // changes are its own (defaults filled in after a load are no change of the user's).
    void markSaved();
    // When any key changed, writes the keys this instance changed over the file as it is now,
    // read again through the gate: every instance shares the file, and a save must not undo what
    // another saved since. A file that is missing or does not read takes every key of this
    // instance. The new text is written whole to a hidden file beside the old one and renamed
    // over it, so the file is never missing or half written; nothing changes on failure.
    bool saveIfNeeded();
    // Message thread: saves as saveIfNeeded() does, on a thread of the file's own, and returns at
    // once. The write ends with the disk's flush, since the successor must be whole before it
    // replaces the file, and on a busy disk that flush takes a hundred milliseconds and more: the
    // message thread runs in the host's idle calls, where its GUI thread would wait for it. A
    // change made while a save runs is saved after it.
    void saveSoon();
    // Waits until every save asked for is written (or failed).
    void finishSaves();

    // What a settings text may hold; attributes the framework does not write are left out unread.
    static const KwXmlGate::Names& names();

protected:
    void propertyChanged() override;

private:
    // Reads the file once, bounded, and gives its keys when it is a good properties text.
    Outcome read (juce::StringPairArray& keys, KwBoundedFileRead::FileIdentity& identity) const;
    static void collectKeys (const juce::XmlElement& properties, juce::StringPairArray& keys);
    // Writes this instance's keys (`mine`, changed from `saved`) over the file as it is now.
    bool write (const juce::StringPairArray& mine, const juce::StringPairArray& saved) const;

    const juce::File file;
    // The keys as this instance last read, wrote or settled them; what differs from them now is
    // its own change.
    juce::StringPairArray asSaved { false };
    // The file the last load met at the path.
    std::optional<KwBoundedFileRead::FileIdentity> loaded;
    bool needsWriting = false;

    // One save at a time in the process, whichever instance and thread asks: two would each merge
    // what the file held before the other's, and the later rename would drop the other's change.
    static inline std::mutex saving;
    void runSaves();
    std::mutex asked;
    std::condition_variable askedChanged;
    bool saveAsked = false, closing = false, writing = false;
    std::thread saver;

    JUCE_DECLARE_NON_COPYABLE (KwSettingsFile)
};
