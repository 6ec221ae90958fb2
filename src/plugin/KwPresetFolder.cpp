#include "KwPresetFolder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <utility>

namespace
{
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

// The names inside a folder, without "." and "..", as far as the budget reaches.
juce::StringArray namesIn (const juce::File& folder, KwPresetFolder::Budget& budget)
{
    juce::StringArray names;
    if (budget.isSpent())
        return names;
    if (DIR* dir = opendir (folder.getFullPathName().toRawUTF8()))
    {
        while (const dirent* entry = readdir (dir))
        {
            if (std::strcmp (entry->d_name, ".") == 0 || std::strcmp (entry->d_name, "..") == 0)
                continue;
            if (! budget.take())
                break;
            names.add (juce::String::fromUTF8 (entry->d_name));
        }
        closedir (dir);
    }
    return names;
}

using FolderId = std::pair<dev_t, ino_t>;

void collectSubFolders (const juce::File& folder, int depth, std::set<FolderId>& visited, juce::Array<juce::File>& out,
                        KwPresetFolder::Budget& budget)
{
    if (depth > KwPresetFolder::maxFolderDepth)
        return;

    for (const auto& name : namesIn (folder, budget))
    {
        if (isHiddenName (name))
            continue;

        const auto child = folder.getChildFile (name);
        struct stat info {};
        // lstat: a link is never taken for the folder it leads to.
        if (lstat (child.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode))
            continue;
        // A folder mounted inside itself comes round again under another name.
        if (! visited.insert ({ info.st_dev, info.st_ino }).second)
            continue;

        out.add (child);
        collectSubFolders (child, depth + 1, visited, out, budget);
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
    if (! spent && (--entriesLeft < 0 || juce::Time::getMillisecondCounterHiRes() > deadlineMs))
        spent = true;
    return ! spent;
}

juce::Array<juce::File> KwPresetFolder::findSubFolders (const juce::File& root, Budget* budget)
{
    Budget ownBudget;
    auto& spending = budget != nullptr ? *budget : ownBudget;
    juce::Array<juce::File> folders;
    struct stat info {};
    if (stat (root.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode))
        return folders;

    std::set<FolderId> visited { { info.st_dev, info.st_ino } };
    collectSubFolders (root, 1, visited, folders, spending);
    sortByPathIgnoringCase (folders);
    return folders;
}

juce::Array<juce::File> KwPresetFolder::findRegularFiles (const juce::File& folder, bool includeHidden,
                                                          const std::function<bool (const juce::String&)>& matches,
                                                          Budget* budget)
{
    Budget ownBudget;
    juce::Array<juce::File> files;
    for (const auto& name : namesIn (folder, budget != nullptr ? *budget : ownBudget))
    {
        if ((! includeHidden && isHiddenName (name)) || ! matches (name))
            continue;
        const auto file = folder.getChildFile (name);
        if (isRegularFile (file))
            files.add (file);
    }
    sortByPathIgnoringCase (files);
    return files;
}

juce::String KwPresetFolder::legalFileName (const juce::String& name)
{
    const auto legal = name.removeCharacters ("\"#@,;:<>*^|?\\/").substring (0, 1024).trim();
    return legal == "." || legal == ".." ? juce::String() : legal;
}

juce::File KwPresetFolder::saveChooserStart (const juce::File& folder, const juce::String& name)
{
    const auto legal = legalFileName (name);
    return folder.isDirectory() && legal.isNotEmpty() ? folder.getChildFile (legal) : folder;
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
    if (path.isEmpty() || stat (path.toRawUTF8(), &info) != 0)
        return false;
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access (path.toRawUTF8(), W_OK) != 0;
}
