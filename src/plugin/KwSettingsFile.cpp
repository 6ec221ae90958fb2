#include "KwSettingsFile.h"

#include <cstdio>
#include <pthread.h>
#include <system_error>

namespace
{
const char* const fileTag = "PROPERTIES";
const char* const valueTag = "VALUE";
const char* const nameAttribute = "name";
const char* const valueAttribute = "val";
} // namespace

KwSettingsFile::KwSettingsFile (const juce::File& f) : file (f) {}

KwSettingsFile::~KwSettingsFile()
{
    {
        const std::lock_guard<std::mutex> lock (asked);
        closing = true;
    }
    askedChanged.notify_all();
    if (saver.joinable())
        saver.join();
}

void KwSettingsFile::saveSoon()
{
    bool threaded = true;
    {
        const std::lock_guard<std::mutex> lock (asked);
        saveAsked = true;
        if (! saver.joinable())
        {
            try
            {
                saver = std::thread ([this] { runSaves(); });
                pthread_setname_np (saver.native_handle(), "KW settings");
            }
            catch (const std::system_error&)
            {
                saveAsked = false;
                threaded = false;
            }
        }
    }
    if (threaded)
    {
        askedChanged.notify_all();
        return;
    }
    // No thread to be had: the save is made here rather than not at all.
    saveIfNeeded();
}

void KwSettingsFile::finishSaves()
{
    std::unique_lock<std::mutex> lock (asked);
    askedChanged.wait (lock, [this] { return ! saveAsked && ! writing; });
}

void KwSettingsFile::runSaves()
{
    std::unique_lock<std::mutex> lock (asked);
    for (;;)
    {
        askedChanged.wait (lock, [this] { return saveAsked || closing; });
        if (! saveAsked)
            return;
        saveAsked = false;
        writing = true;
        lock.unlock();
        saveIfNeeded();
        lock.lock();
        writing = false;
        askedChanged.notify_all();
    }
}

const KwXmlGate::Names& KwSettingsFile::names()
{
    static const auto& made = *new KwXmlGate::Names { fileTag, { valueTag }, { nameAttribute, valueAttribute }, true };
    return made;
}

KwSettingsFile::Outcome KwSettingsFile::read (juce::StringPairArray& keys, KwBoundedFileRead::FileIdentity& identity) const
{
    // Bounded and never waiting: the name may belong to a pipe, or to a link to a device.
    juce::MemoryBlock bytes;
    switch (KwBoundedFileRead::readRegularFile (file, (size_t) KwXmlGate::maxTextBytes, bytes, &identity))
    {
        case KwBoundedFileRead::ReadOutcome::read: break;
        case KwBoundedFileRead::ReadOutcome::missing: return Outcome::missing;
        case KwBoundedFileRead::ReadOutcome::notRegularFile:
        case KwBoundedFileRead::ReadOutcome::tooLarge:
        case KwBoundedFileRead::ReadOutcome::failed: return Outcome::damaged;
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
    const auto xml = KwXmlGate::parse (juce::String::fromUTF8 (data, (int) size), false, names());
    if (xml == nullptr || ! xml->hasTagName (fileTag))
        return Outcome::damaged;

    collectKeys (*xml, keys);
    return Outcome::read;
}

KwSettingsFile::Outcome KwSettingsFile::load()
{
    KwBoundedFileRead::FileIdentity identity {};
    juce::StringPairArray keys (false);
    loaded.reset();
    const auto outcome = read (keys, identity);
    if (outcome != Outcome::missing)
        loaded = identity;
    if (outcome != Outcome::read)
        return outcome;

    const juce::ScopedLock lock (getLock());
    getAllProperties().addArray (keys);
    markSaved();
    return Outcome::read;
}

bool KwSettingsFile::setAside() const
{
    KwBoundedFileRead::FileIdentity now {};
    if (! KwBoundedFileRead::identityOf (file, now) || (loaded.has_value() && now != *loaded))
        return true;
    // rename() alone: the framework's move would fall back to copying, and copying a pipe blocks.
    const auto aside = file.getParentDirectory().getNonexistentChildFile (file.getFileName() + ".damaged", {}, false);
    return std::rename (file.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) == 0;
}

void KwSettingsFile::collectKeys (const juce::XmlElement& properties, juce::StringPairArray& keys)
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

void KwSettingsFile::takeKeys (const juce::XmlElement& properties)
{
    const juce::ScopedLock lock (getLock());
    collectKeys (properties, getAllProperties());
    markSaved();
}

void KwSettingsFile::markSaved()
{
    const juce::ScopedLock lock (getLock());
    asSaved = getAllProperties();
    needsWriting = false;
}

bool KwSettingsFile::needsToBeSaved() const
{
    const juce::ScopedLock lock (getLock());
    return needsWriting;
}

void KwSettingsFile::propertyChanged()
{
    const juce::ScopedLock lock (getLock());
    needsWriting = true;
}

bool KwSettingsFile::saveIfNeeded()
{
    const std::lock_guard<std::mutex> oneAtATime (saving);

    // The keys are taken as they stand and the lock let go: the write may wait for the disk, and
    // the message thread sets keys under the lock.
    juce::StringPairArray mine (false), saved (false);
    {
        const juce::ScopedLock lock (getLock());
        if (! needsWriting)
            return true;
        mine = getAllProperties();
        saved = asSaved;
        needsWriting = false;
    }
    const auto written = write (mine, saved);

    const juce::ScopedLock lock (getLock());
    if (written)
        asSaved = mine;
    else
        needsWriting = true;
    return written;
}

bool KwSettingsFile::write (const juce::StringPairArray& mine, const juce::StringPairArray& saved) const
{
    if (file == juce::File() || file.isDirectory() || ! file.getParentDirectory().createDirectory())
        return false;

    // The keys another instance saved since stand; this instance's own changes go over them.
    juce::StringPairArray merged (false);
    KwBoundedFileRead::FileIdentity identity {};
    if (read (merged, identity) != Outcome::read)
        merged = mine;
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

    juce::TemporaryFile successor (file, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (successor.getFile());
        if (! out.openedOk())
            return false;
        document.writeTo (out);
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    // rename() alone puts the complete successor in place at once, the old file staying until then;
    // the framework's move would fall back to copying over the old file where rename() fails.
    return std::rename (successor.getFile().getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) == 0;
}
