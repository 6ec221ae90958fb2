#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// A preset folder as the menus and the arrows walk it, and its files as they are listed and
// replaced. Users fill these folders by hand: anything in them may be a link (to a folder above,
// to a device), a pipe or a file marked read-only, and none of it may hang, flood or overwrite.
// Message thread only; every call reads the disk afresh.
class KwPresetFolder
{
public:
    // Folders nested deeper below the preset folder are not listed.
    static constexpr int maxFolderDepth = 16;

    // What one menu, or one arrow step, may spend on the disk. A preset folder set to "/" or to a
    // tree of many thousand folders (a user's slip, or a settings file) would otherwise hold the
    // window for seconds on every click; past the budget the walk stops and lists what it found.
    // Only what can be listed or walked (presets and folders) counts against maxEntries: a folder
    // of other files costs no more than the time it takes to pass, so it never hides the presets
    // beside it while the clock allows.
    struct Limits
    {
        int maxEntries = 10000;
        int maxMilliseconds = 300;
    };

    // The budget of one walk, shared by every search it makes. Once spent it stays spent.
    class Budget
    {
    public:
        Budget();
        explicit Budget (Limits limits);
        // One more preset or folder to look at; false once the budget is spent.
        bool take();
        // One more entry that is neither: it spends only time. False once the budget is spent.
        bool pass();
        // Whether a search stopped before it had looked at everything.
        bool isSpent() const noexcept { return spent; }

    private:
        int entriesLeft;
        double deadlineMs;
        bool spent = false;
    };

    // The presets one folder holds, as a walk found them.
    struct Listing
    {
        juce::File folder;
        juce::Array<juce::File> presets;
    };

    // The regular files named as `isPresetName` wants, in `root` and in the folders below it down
    // to maxFolderDepth: the root's listing first (even when it holds none), then every folder in
    // which a preset was found, sorted by full path ignoring case, each folder's presets sorted
    // alike. The walk goes breadth-first and reads each folder whole before it goes deeper, so a
    // budget spent in one huge folder still leaves the presets nearer the root listed.
    // Hidden folders and everything below them are left out, and so are the root's hidden files;
    // links to folders are not followed, so a link back up the tree lists nothing twice and cannot
    // loop. A link counts as a preset when it leads to a regular file; pipes, devices and sockets
    // never do. Each preset and folder looked at is taken from `budget`, every other entry only
    // passes its clock; a spent budget ends the walk.
    static juce::Array<Listing> findPresets (const juce::File& root,
                                             const std::function<bool (const juce::String& fileName)>& isPresetName,
                                             Budget& budget);

    // The disabled menu item that says a walk stopped early.
    static constexpr const char* cutShortText = "Not every preset is listed: the folder is too large to search";

    // A preset menu that lists nothing says why in two disabled lines, rather than by an empty
    // click, and names the folder, so that a folder moved away or a path mistyped in a settings
    // file can be found: that the folder holds no preset, or is not found, then the folder.
    static constexpr const char* noPresetText = "This folder holds no preset:";
    static constexpr const char* folderNotFoundText = "Presets folder not found!";
    static juce::StringArray nothingListedLines (const juce::String& location);
    // A folder as a message names it.
    static juce::String shownAs (const juce::String& location);

    // A name as a preset file may bear it: the characters the framework's rule for path names
    // drops, and folder separators, removed, at most 1024 characters; empty when none remain.
    static juce::String legalFileName (const juce::String& name);

    // Where a save chooser starts: `name`, made legal, offered inside `folder`, so that Return
    // alone saves there; the folder itself when no name remains. For a missing folder, the
    // nearest folder above it that exists stands in.
    static juce::File saveChooserStart (const juce::File& folder, const juce::String& name);

    static bool isRegularFile (const juce::File& file);

    // A file the user marked read-only. A save replaces a preset by renaming a new file over it,
    // which a folder's permissions allow whatever the file's own say, and root may write
    // anything: so besides what the system grants, a file without any write bit counts as
    // protected.
    static bool isWriteProtected (const juce::File& file);
};
