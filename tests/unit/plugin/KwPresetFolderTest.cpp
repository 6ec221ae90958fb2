#include "plugin/KwPresetFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace
{
void touch (const juce::File& file)
{
    ::close (::open (file.getFullPathName().toRawUTF8(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
}

class PresetFolderWalk : public ::testing::Test
{
protected:
    void TearDown() override { root.deleteRecursively(); }

    // What one walk lists, as paths below the root, and whether it stopped early.
    std::pair<juce::StringArray, bool> walk (KwPresetFolder::Limits limits) const
    {
        KwPresetFolder::Budget budget (limits);
        juce::StringArray listed;
        for (const auto& listing : KwPresetFolder::findPresets (
                 root, [] (const juce::String& name) { return name.endsWith (".zip"); }, budget))
            for (const auto& preset : listing.presets)
                listed.add (preset.getRelativePathFrom (root));
        return { listed, budget.isSpent() };
    }

    const juce::File root { juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("walk", "") };
};
} // namespace

// A folder of other files that sorts before the presets spends no part of the count: only what
// can be listed or walked (presets and folders) counts, and the walk stops early exactly when
// that count, or the clock, runs out.
TEST_F (PresetFolderWalk, OtherFilesSortingFirstHideNoPresetAndOnlyPresetsAndFoldersCount)
{
    const auto crowded = root.getChildFile ("a");
    crowded.createDirectory();
    for (int i = 0; i < 12000; ++i)
        touch (crowded.getChildFile ("f" + juce::String (i)));
    root.getChildFile ("b").createDirectory();
    for (const auto* name : { "b/One.zip", "b/Three.zip", "b/Two.zip" })
        touch (root.getChildFile (name));
    const juce::StringArray all { "b/One.zip", "b/Three.zip", "b/Two.zip" };

    struct Row
    {
        const char* what;
        KwPresetFolder::Limits limits;
        int listed; // how many of the three
        bool stoppedEarly;
    };
    // The rows about the count give the walk a time no machine takes, however slow (a sanitizer
    // build on a busy machine reads the crowded folder in more than the usual 300 ms).
    const int ampleMs = 10 * 60 * 1000;
    const int usualCount = KwPresetFolder::Limits {}.maxEntries;
    const Row rows[] = {
        { "the usual count", { usualCount, ampleMs }, 3, false },
        // Two folders and three presets: five entries, whatever else the folders hold.
        { "a count of five", { 5, ampleMs }, 3, false },
        { "a count of four", { 4, ampleMs }, 2, true },
        { "no time", { usualCount, 0 }, 0, true },
    };
    for (const auto& row : rows)
    {
        const auto [listed, stoppedEarly] = walk (row.limits);
        EXPECT_EQ (listed.size(), row.listed) << row.what;
        if (row.listed == 3)
        {
            EXPECT_EQ (listed, all) << row.what;
        }
        for (const auto& path : listed)
            EXPECT_TRUE (all.contains (path)) << row.what << ": " << path;
        EXPECT_EQ (stoppedEarly, row.stoppedEarly) << row.what;
    }
}

// Folders and presets still stop a walk by their count when there are more of them than one walk
// may look at; the presets the walk reached before are listed.
TEST_F (PresetFolderWalk, ManyFoldersOrPresetsStopTheWalkByTheirCount)
{
    struct Row
    {
        const char* what;
        const char* extension; // of each of the 120 entries in "a"; null: they are folders
    };
    const Row rows[] = {
        { "folders", nullptr },
        { "presets", ".zip" },
    };
    for (const auto& row : rows)
    {
        root.deleteRecursively();
        const auto a = root.getChildFile ("a");
        a.createDirectory();
        touch (root.getChildFile ("Top.zip"));
        for (int i = 0; i < 120; ++i)
        {
            const auto entry = a.getChildFile ("e" + juce::String (i) + (row.extension != nullptr ? row.extension : ""));
            if (row.extension == nullptr)
                entry.createDirectory();
            else
                touch (entry);
        }
        const auto [listed, stoppedEarly] = walk ({ 100, 10000 });
        // The presets of "a" that were reached before the count ran out are listed too.
        EXPECT_TRUE (listed.contains ("Top.zip")) << row.what;
        EXPECT_LT (listed.size(), 121) << row.what;
        EXPECT_TRUE (stoppedEarly) << row.what;
    }
}
