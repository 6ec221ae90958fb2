#include "KwSettingsFile.h"

#include "KwBoundedWait.h"
#include "KwEntryLimits.h"
#include "KwFolderMaker.h"
#include "KwKeepLibraryLoaded.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char* const fileTag = "PROPERTIES";
const char* const valueTag = "VALUE";
const char* const nameAttribute = "name";
const char* const valueAttribute = "val";

// How soon a save looks again for the file's lock that another save holds.
constexpr int lockLookAgainMs = 2;

// Saves asked for and not yet ended in the process, whichever instance asked: the process's exit
// waits for them. Plain values, never destroyed: a saver may still run while the exit destroys
// the library's statics.
std::atomic<int> savesUnderWay { 0 };
std::atomic<unsigned> successorsMade { 0 };
std::once_flag exitWaitAdded;
// Set when the exit's wait for the saves gave up: the exit goes on to destroy the library's
// statics, and a save that has not begun its merge by then never begins it.
std::atomic<bool> exitGaveUp { false };

// Registered as the first save is asked for: a host that returns from main right after a change
// keeps the change. What a save reads is made once and never destroyed (the framework's pool of
// names, kept in our copy of its file, included), so a save the disk holds past this wait is cut
// off only by the process's end.
void waitForSavesAtExit()
{
    if (! kwvst2::waitFor (kwvst2::limits::settingsExitMs, [] { return savesUnderWay.load() == 0; }))
        exitGaveUp.store (true);
}

void collectKeys (const juce::XmlElement& properties, juce::StringPairArray& keys)
{
    for (auto* value : properties.getChildWithTagNameIterator (valueTag))
    {
        const auto name = value->getStringAttribute (nameAttribute);
        if (name.isEmpty())
            continue;
        // The framework keeps a value that reads as XML as an element inside the key's, and
        // hands it back as that element's text.
        auto* inner = value->getFirstChildElement();
        keys.set (name, inner != nullptr ? inner->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                         : value->getStringAttribute (valueAttribute));
    }
}

// Reads the file once, bounded, and gives its keys when it is a good properties text.
// `identity` receives the file read, whatever it held.
KwSettingsFile::Outcome readKeys (const juce::File& file, juce::StringPairArray& keys,
                                  KwBoundedFileRead::FileIdentity& identity)
{
    // Bounded and never waiting: the name may belong to a pipe, or to a link to a device.
    juce::MemoryBlock bytes;
    switch (KwBoundedFileRead::readRegularFile (file, (size_t) KwXmlGate::maxTextBytes, bytes, &identity))
    {
        case KwBoundedFileRead::ReadOutcome::read: break;
        case KwBoundedFileRead::ReadOutcome::missing: return KwSettingsFile::Outcome::missing;
        case KwBoundedFileRead::ReadOutcome::notRegularFile:
        case KwBoundedFileRead::ReadOutcome::tooLarge: return KwSettingsFile::Outcome::damaged;
        case KwBoundedFileRead::ReadOutcome::failed: return KwSettingsFile::Outcome::unreadable;
    }

    const auto* data = static_cast<const char*> (bytes.getData());
    auto size = bytes.getSize();
    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (data))
    {
        data += 3;
        size -= 3;
    }
    // The framework's binary form is never written here, and a text of its XML form holds one
    // "PROPERTIES" element: anything else is no settings file of ours.
    const auto xml = KwXmlGate::parse (juce::String::fromUTF8 (data, (int) size), false, KwSettingsFile::names());
    if (xml == nullptr || ! xml->hasTagName (fileTag))
        return KwSettingsFile::Outcome::damaged;

    collectKeys (*xml, keys);
    return KwSettingsFile::Outcome::read;
}

// Renames the file that was read (`read`, the file the path led to then) with the suffix
// ".damaged", so that its owner can still look at it; a file that another instance or a tool put
// in its place since was not read, and may be good: it stays. False when the damaged file is
// still in place. Load and save keep a text that does not read by this one rule: a hand edit
// broken while a host runs is its owner's whichever of them meets it first.
bool setAsideRead (const juce::File& file, const std::optional<KwBoundedFileRead::FileIdentity>& read)
{
    KwBoundedFileRead::FileIdentity now {};
    if (! KwBoundedFileRead::identityOf (file, now) || (read.has_value() && now != *read))
        return true;
    // rename() alone: the framework's move would fall back to copying, and copying a pipe blocks.
    const auto aside = file.getParentDirectory().getNonexistentChildFile (file.getFileName() + ".damaged", {}, false);
    return std::rename (file.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) == 0;
}

// A save's successor is a hidden file beside the settings file, named as the framework's
// temporary files are (".KW-ORVIK2_temp" and hex digits, then ".ini"), so that those a killed
// save of an earlier version left are known too.
juce::String successorPrefix (const juce::File& file)
{
    return "." + file.getFileNameWithoutExtension() + "_temp";
}

bool isSuccessorName (const juce::File& file, const juce::String& name)
{
    const auto prefix = successorPrefix (file);
    const auto extension = file.getFileExtension();
    if (! name.startsWith (prefix) || ! name.endsWith (extension))
        return false;
    const auto middle = name.substring (prefix.length(), name.length() - extension.length());
    return middle.isNotEmpty() && middle.containsOnly ("0123456789abcdef");
}

// Under the file's lock no other save runs: a successor there was left by a save that was killed
// between its start and its rename, and nothing else would ever remove it.
void removeLeftSuccessors (const juce::File& file)
{
    const auto folder = file.getParentDirectory().getFullPathName();
    DIR* listing = ::opendir (folder.toRawUTF8());
    if (listing == nullptr)
        return;
    while (const auto* entry = ::readdir (listing))
    {
        const auto name = juce::String::fromUTF8 (entry->d_name);
        if (! isSuccessorName (file, name))
            continue;
        const auto path = folder + "/" + name;
        struct stat info {};
        if (::lstat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode))
            ::unlink (path.toRawUTF8());
    }
    ::closedir (listing);
}

// The lock of the settings file, taken by every save of it in every process: each save opens the
// lock file anew, and flock() locks of two opens exclude each other, within a process as between
// processes. The kernel lets go of it when the holder ends, killed or not.
class FileLock
{
public:
    // Opened so that the open itself can never wait (a pipe at the name waited for a writer that
    // never came, and the save with it) nor lead elsewhere (a link to a device, or one that would
    // make a file where it points). Anything at the name but a regular file is no lock, and the
    // save goes on as on a filesystem without locks.
    explicit FileLock (const juce::File& lockFile)
        : descriptor (::open (lockFile.getFullPathName().toRawUTF8(),
                              O_RDONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644))
    {
        struct stat info {};
        if (descriptor < 0 || ::fstat (descriptor, &info) != 0 || ! S_ISREG (info.st_mode))
            return;
        const auto deadline = kwvst2::WaitClock::now() + std::chrono::milliseconds (kwvst2::limits::settingsLockMs);
        for (;;)
        {
            if (::flock (descriptor, LOCK_EX | LOCK_NB) == 0)
            {
                held = true;
                return;
            }
            // A filesystem without locks: the save goes on as a lone writer's would.
            if ((errno != EWOULDBLOCK && errno != EINTR) || kwvst2::WaitClock::now() >= deadline)
                return;
            std::this_thread::sleep_for (std::chrono::milliseconds (lockLookAgainMs));
        }
    }

    ~FileLock()
    {
        if (descriptor >= 0)
            ::close (descriptor);
    }

    bool isHeld() const noexcept { return held; }

private:
    const int descriptor;
    bool held = false;

    JUCE_DECLARE_NON_COPYABLE (FileLock)
};

bool writeAll (int descriptor, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (descriptor, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        // A write may store fewer bytes than it was given and say nothing of why (a full disk, a
        // limit on file sizes): the rest is written again, and that write fails.
        if (written <= 0)
            return false;
        data += written;
        size -= (size_t) written;
    }
    return true;
}

// Puts `text` in place of `file` whole, or leaves the file as it was and no successor behind: the
// successor is written, every byte checked, flushed to the disk, and only then renamed over the
// file; the folder's flush makes the rename itself last.
bool replaceWhole (const juce::File& file, const juce::MemoryBlock& text)
{
    const auto folder = file.getParentDirectory();
    juce::File successor;
    int descriptor = -1;
    for (int attempt = 0; attempt < 8 && descriptor < 0; ++attempt)
    {
        const auto tag = ((juce::uint64) (juce::uint32) ::getpid() << 16) | (successorsMade.fetch_add (1) & 0xffffu);
        successor = folder.getChildFile (successorPrefix (file) + juce::String::toHexString ((juce::int64) tag)
                                         + file.getFileExtension());
        descriptor = ::open (successor.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (descriptor < 0 && errno != EEXIST)
            return false;
    }
    if (descriptor < 0)
        return false;

    // A file the user kept from others' eyes stays so.
    struct stat before {};
    if (::stat (file.getFullPathName().toRawUTF8(), &before) == 0)
        ::fchmod (descriptor, before.st_mode & 07777);
    auto whole = writeAll (descriptor, static_cast<const char*> (text.getData()), text.getSize())
                 && ::fsync (descriptor) == 0;
    whole = ::close (descriptor) == 0 && whole;
    // rename() alone puts the complete successor in place at once, the old file staying until
    // then; the framework's move would fall back to copying over the old file where it fails.
    if (! whole || ::rename (successor.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) != 0)
    {
        ::unlink (successor.getFullPathName().toRawUTF8());
        return false;
    }
    const int folderDescriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor >= 0)
    {
        ::fsync (folderDescriptor);
        ::close (folderDescriptor);
    }
    return true;
}

// Writes this instance's keys (`mine`, changed from `saved`) over the file as it is now.
bool saveMerged (const juce::File& file, const juce::StringPairArray& mine, const juce::StringPairArray& saved)
{
    if (file == juce::File() || file.isDirectory())
        return false;
    if (! KwFolderMaker::make (file.getParentDirectory()))
        return false;

    // Past the lock's limit (a holder stopped in a debugger) the save goes on without it, as the
    // file's only writer would; only then are successors not taken for left ones.
    const FileLock lock (KwSettingsFile::lockFileOf (file));
    // A save that waited for the lock past the exit's wait: no parse starts while the exit runs
    // (the file stays whole, as a save cut off by the process's end leaves it).
    if (exitGaveUp.load())
        return false;
    if (lock.isHeld())
        removeLeftSuccessors (file);

    // The keys another instance or process saved since stand; this instance's own changes go over them.
    juce::StringPairArray merged (false);
    KwBoundedFileRead::FileIdentity identity {};
    switch (readKeys (file, merged, identity))
    {
        case KwSettingsFile::Outcome::read: break;
        case KwSettingsFile::Outcome::missing: merged = mine; break;
        case KwSettingsFile::Outcome::damaged:
            // Kept as a load keeps it; a text that cannot be kept is not replaced either.
            if (! setAsideRead (file, identity))
                return false;
            merged = mine;
            break;
        // A file that is there and did not read (no right to, a disk's error, no descriptor left)
        // holds every other instance's keys: this save fails, and the next tries again.
        case KwSettingsFile::Outcome::unreadable: return false;
    }
    for (int i = 0; i < mine.size(); ++i)
    {
        const auto& key = mine.getAllKeys()[i];
        const auto& value = mine.getAllValues()[i];
        if (! saved.containsKey (key) || saved[key] != value)
            merged.set (key, value);
    }
    for (const auto& key : saved.getAllKeys())
        if (! mine.containsKey (key))
            merged.remove (juce::StringRef (key));

    // Every text as an attribute: the framework would store a text that reads as XML as an element,
    // which its reader (and ours) would then have to take apart again.
    juce::XmlElement document (fileTag);
    for (int i = 0; i < merged.size(); ++i)
    {
        auto* value = document.createNewChildElement (valueTag);
        value->setAttribute (nameAttribute, merged.getAllKeys()[i]);
        value->setAttribute (valueAttribute, merged.getAllValues()[i]);
    }
    juce::MemoryOutputStream text;
    document.writeTo (text);
    return replaceWhole (file, text.getMemoryBlock());
}
} // namespace

// Everything a save touches is here or on the heap, held by the saving thread as long as it runs:
// a save asked for by an instance that is closed since goes on after it.
struct KwSettingsFile::Saver
{
    explicit Saver (const juce::File& f) : file (f) {}

    // Under `mutex`: runs the save asked for last, on the calling thread, once one under way on
    // another has ended; true when the keys are written (or nothing was asked for and none failed).
    bool saveAsked (std::unique_lock<std::mutex>& lock)
    {
        changed.wait (lock, [this] { return ! writing; });
        if (! asked.has_value())
            return ! failed;
        auto mine = std::move (*asked);
        asked.reset();
        writing = true;
        const auto before = asSaved;
        lock.unlock();
        const auto written = saveMerged (file, mine, before);
        lock.lock();
        writing = false;
        failed = ! written;
        if (written)
            asSaved = std::move (mine);
        noteUnderWay();
        changed.notify_all();
        return written;
    }

    void run()
    {
        std::unique_lock<std::mutex> lock (mutex);
        for (;;)
        {
            changed.wait (lock, [this] { return asked.has_value() || closing; });
            if (! asked.has_value())
                return;
            saveAsked (lock);
        }
    }

    // Under `mutex`, after `asked` or `writing` changed.
    void noteUnderWay()
    {
        const auto now = asked.has_value() || writing;
        if (now != counted)
            savesUnderWay.fetch_add (now ? 1 : -1);
        counted = now;
    }

    const juce::File file;
    std::mutex mutex;
    std::condition_variable changed;
    // The keys as they stood when a save was last asked for, until a save takes them.
    std::optional<juce::StringPairArray> asked;
    // The keys as this instance last read, wrote or settled them; what differs from them is its own change.
    juce::StringPairArray asSaved { false };
    bool writing = false, failed = false, closing = false, counted = false;
};

KwSettingsFile::KwSettingsFile (const juce::File& f) : file (f), saver (std::make_shared<Saver> (f)) {}

KwSettingsFile::~KwSettingsFile()
{
    if (! saverThread.joinable())
        return;
    std::unique_lock<std::mutex> hold (saver->mutex);
    const auto ended = saver->changed.wait_for (hold, std::chrono::milliseconds (kwvst2::limits::settingsCloseMs),
                                                [this] { return ! saver->asked.has_value() && ! saver->writing; });
    saver->closing = true;
    hold.unlock();
    saver->changed.notify_all();
    if (ended)
    {
        // Told to end with nothing to do: it ends at once.
        saverThread.join();
        return;
    }
    // The save goes on without the instance; the library's code must stay while it runs, however
    // soon the host unloads it.
    kwvst2::keepLibraryLoaded();
    saverThread.detach();
}

juce::File KwSettingsFile::lockFileOf (const juce::File& file)
{
    return file.getSiblingFile ("." + file.getFileName() + ".lock");
}

bool KwSettingsFile::handKeysToSaver()
{
    juce::StringPairArray keys (false);
    bool changed = false;
    {
        const juce::ScopedLock held (getLock());
        changed = needsWriting;
        needsWriting = false;
        keys = getAllProperties();
    }
    const std::lock_guard<std::mutex> hold (saver->mutex);
    // A save that failed is tried again with the next, changed or not.
    if (! changed && ! saver->failed)
        return false;
    saver->asked = std::move (keys);
    saver->noteUnderWay();
    std::call_once (exitWaitAdded, [] { std::atexit (waitForSavesAtExit); });
    return true;
}

void KwSettingsFile::saveSoon()
{
    if (! handKeysToSaver())
        return;
    if (! saverThread.joinable())
    {
        try
        {
            saverThread = std::thread ([keep = saver] { keep->run(); });
            pthread_setname_np (saverThread.native_handle(), "KW settings");
        }
        catch (const std::system_error&)
        {
        }
    }
    if (saverThread.joinable())
    {
        saver->changed.notify_all();
        return;
    }
    // No thread to be had: the save is made here rather than not at all.
    std::unique_lock<std::mutex> hold (saver->mutex);
    saver->saveAsked (hold);
}

bool KwSettingsFile::saveIfNeeded()
{
    handKeysToSaver();
    std::unique_lock<std::mutex> hold (saver->mutex);
    return saver->saveAsked (hold);
}

void KwSettingsFile::finishSaves()
{
    std::unique_lock<std::mutex> hold (saver->mutex);
    saver->changed.wait (hold, [this] { return ! saver->asked.has_value() && ! saver->writing; });
}

const KwXmlGate::Names& KwSettingsFile::names()
{
    // Never destroyed: a save may read the file while a host's exit destroys the library's statics.
    static const auto& made = *new KwXmlGate::Names { fileTag, { valueTag }, { nameAttribute, valueAttribute }, true };
    return made;
}

KwSettingsFile::Outcome KwSettingsFile::load()
{
    KwBoundedFileRead::FileIdentity identity {};
    juce::StringPairArray keys (false);
    loaded.reset();
    const auto outcome = readKeys (file, keys, identity);
    if (outcome != Outcome::missing)
        loaded = identity;
    if (outcome != Outcome::read)
        return outcome;

    const juce::ScopedLock hold (getLock());
    getAllProperties().addArray (keys);
    markSaved();
    return Outcome::read;
}

bool KwSettingsFile::setAside() const
{
    return setAsideRead (file, loaded);
}

void KwSettingsFile::markSaved()
{
    const juce::ScopedLock keys (getLock());
    needsWriting = false;
    const std::lock_guard<std::mutex> hold (saver->mutex);
    saver->asSaved = getAllProperties();
    saver->failed = false;
}

bool KwSettingsFile::needsToBeSaved() const
{
    {
        const juce::ScopedLock keys (getLock());
        if (needsWriting)
            return true;
    }
    const std::lock_guard<std::mutex> hold (saver->mutex);
    return saver->asked.has_value() || saver->writing || saver->failed;
}

void KwSettingsFile::propertyChanged()
{
    const juce::ScopedLock hold (getLock());
    needsWriting = true;
}
