/*
 * Walks a preset folder breadth first with POSIX calls and collects, folder by folder, the files
 * whose names the caller accepts, within a Budget of entries and time. forEachEntry lists one
 * folder and hands each name to the visitor in findPresets, which files it as a preset or queues
 * it one level deeper as a subfolder. Device and inode pairs of folders already seen keep a folder
 * reached twice from being walked twice. The rest are helpers for legal names, a save chooser's
 * start and a file's status.
 */
#include "KwPresetFolder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <set>
#include <utility>

namespace
{
// readdir gives no order, so sorting by path makes listings the same from one scan to the next.
void sortByPathIgnoringCase (juce::Array<juce::File>& files)
{
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
    });
}

bool isHiddenName (const juce::String& name)
{
    return name.startsWithChar ('.');
}

using FolderId = std::pair<dev_t, ino_t>;

// Each name inside a folder, without "." and "..", while the budget lasts; `mayBeFolder` is false
// for an entry the folder's own listing already shows to be no folder, sparing a look. The visit
// takes what it counts from the budget; everything else only passes its clock.
template <typename Visit>
void forEachEntry (const juce::File& folder, KwPresetFolder::Budget& budget, Visit&& visit)
{
    if (budget.isSpent())
        return;
    if (DIR* dir = opendir (folder.getFullPathName().toRawUTF8()))
    {
        while (const dirent* entry = readdir (dir))
        {
            if (std::strcmp (entry->d_name, ".") == 0 || std::strcmp (entry->d_name, "..") == 0)
                continue;
            // Some file systems leave d_type unknown; such entries still get the lstat look.
            const bool mayBeFolder = entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN;
            visit (juce::String::fromUTF8 (entry->d_name), mayBeFolder);
            // Checked after each name so a spent budget stops the walk inside a folder; the loop
            // is left by break, so closedir still runs.
            if (budget.isSpent())
                break;
        }
        closedir (dir);
    }
}
} // namespace

KwPresetFolder::Budget::Budget() : Budget (Limits {}) {}

KwPresetFolder::Budget::Budget (Limits limits)
    : entriesLeft (limits.maxEntries), deadlineMs (juce::Time::getMillisecondCounterHiRes() + limits.maxMilliseconds)
{
}

bool KwPresetFolder::Budget::take()
{
    // Once set, spent stays set. With maxEntries 2, the first two takes leave 1 and 0 and succeed;
    // the third goes to -1 and fails.
    if (! spent && --entriesLeft < 0)
        spent = true;
    return pass();
}

bool KwPresetFolder::Budget::pass()
{
    if (! spent && juce::Time::getMillisecondCounterHiRes() > deadlineMs)
        spent = true;
    return ! spent;
}

juce::Array<KwPresetFolder::Listing> KwPresetFolder::findPresets (
    const juce::File& root, const std::function<bool (const juce::String&)>& isPresetName, Budget& budget)
{
    juce::Array<Listing> listings;
    struct stat info {};
    // stat follows links, so a root that is a link to a folder is walked.
    if (stat (root.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode))
        return listings;

    // A folder mounted inside itself comes round again under another name.
    std::set<FolderId> visited { { info.st_dev, info.st_ino } };
    std::deque<std::pair<juce::File, int>> waiting { { root, 0 } };
    while (! waiting.empty() && ! budget.isSpent())
    {
        const auto folder = waiting.front().first;
        const int depth = waiting.front().second;
        waiting.pop_front();

        Listing listing { folder, {} };
        juce::Array<juce::File> subFolders;
        forEachEntry (folder, budget, [&] (const juce::String& name, bool mayBeFolder) {
            const bool hidden = isHiddenName (name);
            const auto child = folder.getChildFile (name);
            if (isPresetName (name) && isRegularFile (child))
            {
                // A hidden preset file is skipped only in the root; one the budget has no room for
                // is not listed but still passes the clock.
                if ((! hidden || depth > 0) && budget.take())
                    listing.presets.add (child);
                else
                    budget.pass();
                return;
            }
            struct stat childInfo {};
            // lstat: a link is never taken for the folder it leads to.
            if (hidden || ! mayBeFolder || depth >= maxFolderDepth
                || lstat (child.getFullPathName().toRawUTF8(), &childInfo) != 0 || ! S_ISDIR (childInfo.st_mode))
            {
                budget.pass();
                return;
            }
            // The folder is counted before the visited check, so a folder seen again still costs
            // one entry but is not queued.
            if (budget.take() && visited.insert ({ childInfo.st_dev, childInfo.st_ino }).second)
                subFolders.add (child);
        });

        sortByPathIgnoringCase (listing.presets);
        sortByPathIgnoringCase (subFolders);
        for (const auto& sub : subFolders)
            waiting.emplace_back (sub, depth + 1);
        // The root always gets a listing, even an empty one; deeper folders only when they hold
        // presets.
        if (depth == 0 || ! listing.presets.isEmpty())
            listings.add (std::move (listing));
    }

    // The root's listing stays first; the others go into path order, not breadth-first order.
    std::sort (listings.begin() + (listings.isEmpty() ? 0 : 1), listings.end(), [] (const Listing& a, const Listing& b) {
        return a.folder.getFullPathName().compareIgnoreCase (b.folder.getFullPathName()) < 0;
    });
    return listings;
}

juce::StringArray KwPresetFolder::nothingListedLines (const juce::String& location)
{
    // A relative path, or one that is no folder, is reported as not found rather than as empty.
    if (! juce::File::isAbsolutePath (location) || ! juce::File (location).isDirectory())
        return { folderNotFoundText, shownAs (location) };
    return { noPresetText, juce::File (location).getFullPathName() };
}

juce::String KwPresetFolder::shownAs (const juce::String& location)
{
    return location.isNotEmpty() ? location : juce::String ("(no folder is set)");
}

juce::String KwPresetFolder::legalFileName (const juce::String& name)
{
    // For example, "a/b?" becomes "ab"; "." and ".." would name the folder itself or its parent,
    // so they give an empty name.
    const auto legal = name.removeCharacters ("\"#@,;:<>*^|?\\/").substring (0, 1024).trim();
    return legal == "." || legal == ".." ? juce::String() : legal;
}

juce::File KwPresetFolder::saveChooserStart (const juce::File& folder, const juce::String& name)
{
    // A chooser takes a start that is no folder for a file to save under: a missing folder's own
    // name would be offered as the preset's. It starts in the nearest folder that is there.
    auto existing = folder;
    // Climbs until a folder exists or the file system's root is reached: /x/gone/deeper starts in
    // /x when /x is there.
    while (existing != juce::File() && ! existing.isDirectory() && existing.getParentDirectory() != existing)
        existing = existing.getParentDirectory();
    // No ancestor exists, so the start is left as given.
    if (! existing.isDirectory())
        return folder;
    const auto legal = legalFileName (name);
    return legal.isNotEmpty() ? existing.getChildFile (legal) : existing;
}

bool KwPresetFolder::isRegularFile (const juce::File& file)
{
    struct stat info {};
    return stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

bool KwPresetFolder::isWriteProtected (const juce::File& file)
{
    const auto path = file.getFullPathName();
    struct stat info {};
    // A missing file is not write-protected, so a new archive may still be written at that path.
    if (path.isEmpty() || stat (path.toRawUTF8(), &info) != 0)
        return false;
    // Either no write bit is set or the calling process is refused write access.
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access (path.toRawUTF8(), W_OK) != 0;
}
