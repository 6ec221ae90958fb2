/*
 * Checks how the main menu handler turns a preset folder on disk into a menu and how its arrows
 * step through the same presets. Before each test the fixture creates an empty folder in the
 * temporary directory, and after each test it deletes it. `add` puts dummy presets into that
 * folder, `build` fills a menu through addFilesToMenu and flattens it with `collect`, and `step`
 * asks presetSelectArrow for the next or previous id. Each test starts from the folder as it
 * stands on disk, so files added between calls show up in later results.
 */
#include "MenuHandlerTestSupport.h"

#include <unistd.h>

namespace
{
class PresetMenuFolder : public ProcessorTest
{
protected:
    // The process id in the name keeps test runs in parallel processes from sharing a folder.
    // getNonexistentChildFile picks another name if one with that name is already there.
    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("orvik-menu-" + juce::String ((int) ::getpid()), {});
    // Bound to the processor that the ProcessorTest base owns, so it sees that processor's preset
    // settings.
    KwMainMenuHandler handler { *processor };

    void SetUp() override { root.createDirectory(); }
    void TearDown() override { root.deleteRecursively(); }

    // Creates any missing parent folders, so a relative path such as "Bass/Deep/y.zip" makes its
    // subfolders as well. Only the file's name and place matter here; its text is a dummy.
    juce::File add (const juce::String& relativePath)
    {
        const auto f = root.getChildFile (relativePath);
        f.getParentDirectory().createDirectory();
        f.replaceWithText ("x");
        return f;
    }

    struct Item
    {
        juce::String text;
        int id;
        bool ticked;
        bool isSubMenu;
    };

    std::vector<Item> build (juce::PopupMenu& menu, const juce::String& current)
    {
        auto folder = root.getFullPathName();
        // The handler gets copies, so nothing it does to its arguments reaches the caller's
        // strings.
        auto currentFile = current;
        handler.addFilesToMenu (&menu, folder, currentFile);
        std::vector<Item> items;
        collect (menu, items);
        return items;
    }

    // Walks depth first, with each submenu's own row before its contents. That is the order in
    // which `expected` lists "Bass", then its items, then "Deep".
    static void collect (const juce::PopupMenu& menu, std::vector<Item>& items)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            items.push_back ({ item.text, item.itemID, item.isTicked, item.subMenu != nullptr });
            if (item.subMenu != nullptr)
                collect (*item.subMenu, items);
        }
    }

    // Returns the id of the preset the arrow lands on, or 0 when there is nothing to select.
    int step (bool next, const juce::String& current)
    {
        auto folder = root.getFullPathName();
        auto currentFile = current;
        return handler.presetSelectArrow (next, currentFile, folder);
    }
};
} // namespace

TEST_F (PresetMenuFolder, SubFoldersWithPresetsFirstThenTheFolderSortedIgnoringCase)
{
    add ("A.zip");
    add ("b.zip");
    add ("Bass/x.zip");
    add ("Bass/Deep/y.zip");
    add ("Bass/notes.txt");
    root.getChildFile ("Empty").createDirectory();
    add (".hidden.zip");
    add ("Bass/.alsohidden.zip");
    add (".secret/z.zip");
    add (".secret/inner/w.zip");

    juce::PopupMenu menu;
    const auto items = build (menu, root.getChildFile ("b.zip").getFullPathName().toUpperCase());

    // Ids run from 1 in menu order through every submenu: .alsohidden 1, x 2, y 3, A 4, b 5. The
    // root's .hidden.zip, the .secret folder and notes.txt do not appear. Submenu ids are not
    // checked.
    const std::vector<std::tuple<juce::String, int, bool, bool>> expected = {
        { "Bass", 0, false, true },  { ".alsohidden", 1, false, false }, { "x", 2, false, false },
        { "Deep", 0, false, true },  { "y", 3, false, false },           { "A", 4, false, false },
        { "b", 5, false, false },
    };
    ASSERT_EQ (items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ (items[i].text, std::get<0> (expected[i])) << i;
        if (! items[i].isSubMenu)
        {
            EXPECT_EQ (items[i].id, std::get<1> (expected[i])) << i;
        }
        EXPECT_EQ (items[i].isSubMenu, std::get<3> (expected[i])) << i;
    }
    // A folder in which no preset was found ("Empty") is left out. The tick ignores case, so the
    // upper-cased current path still ticks "b".
    EXPECT_TRUE (items[6].ticked);
    // The file list follows the same order as the ids, but counts from 0, so id 4 ("A") is at
    // index 3.
    EXPECT_EQ (handler.getPresetFileList().size(), 5);
    EXPECT_EQ (handler.getPresetFileList()[3], root.getChildFile ("A.zip").getFullPathName());
}

TEST_F (PresetMenuFolder, ExampleIdsAndArrowsWrap)
{
    add ("A.zip");
    add ("b.zip");
    add ("Bass/x.zip");
    add ("Bass/Deep/y.zip");
    const auto path = [this] (const char* p) { return root.getChildFile (p).getFullPathName(); };

    struct Row
    {
        bool next;
        juce::String current;
        int id;
    };
    // With x=1, y=2, A=3 and b=4, an empty current gives the first id going forward and the last
    // going back. An unknown current also starts over at the first.
    const Row rows[] = {
        { true, {}, 1 },
        { false, {}, 4 },
        { true, path ("Bass/x.zip"), 2 },
        { true, path ("b.zip"), 1 },           // last wraps to the first
        { false, path ("Bass/x.zip"), 4 },     // first wraps to the last
        { false, path ("A.zip"), 2 },
        { true, path ("a.zip"), 1 },           // the arrows compare case-sensitively: not found
        { true, path ("gone.zip"), 1 },
    };
    for (const auto& row : rows)
        EXPECT_EQ (step (row.next, row.current), row.id) << row.current << (row.next ? " next" : " previous");

    // The list mirrors the disk at every step.
    add ("c.zip");
    // c.zip sorts after b.zip, so it takes id 5, and stepping forward from b now reaches it
    // instead of wrapping.
    EXPECT_EQ (step (true, path ("b.zip")), 5);
}

TEST_F (PresetMenuFolder, EmptyOrMissingFolderSelectsNothing)
{
    // The folder exists but holds no presets.
    EXPECT_EQ (step (true, root.getChildFile ("A.zip").getFullPathName()), 0);
    root.deleteRecursively();
    juce::PopupMenu menu;
    // Only the greyed lines that say the folder is not there.
    const auto items = build (menu, {});
    // Two rows, both carrying noPresetId, so choosing either one loads nothing.
    EXPECT_EQ (items.size(), 2u);
    for (const auto& item : items)
        EXPECT_EQ (item.id, KwMainMenuHandler::noPresetId) << item.text;
    EXPECT_EQ (step (false, "/x/A.zip"), 0);
}

TEST_F (PresetMenuFolder, WalkStopsAtItsBoundsAndTheMenuSaysSo)
{
    // Twelve subfolders with one preset each, plus A.zip, make 13 presets in all.
    for (int i = 0; i < 12; ++i)
        add ("F" + juce::String (i).paddedLeft ('0', 2) + "/a.zip");
    add ("A.zip");
    // createPresetMenu reads its folder from this setting, while `step` is given the folder
    // directly.
    processor->presetLocationValue = root.getFullPathName();

    struct Row
    {
        const char* name;
        KwPresetFolder::Limits limits;
        bool cutShort;
    };
    const Row rows[] = {
        { "within the default bounds", {}, false },
        { "entries", { 20, 10000 }, true },
        { "time", { 10000, 0 }, true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        handler.presetWalkLimits = row.limits;
        // The arrows walk within the same bounds.
        const int last = step (false, {});
        EXPECT_EQ (last, handler.getPresetFileList().size());
        EXPECT_EQ (last < 13, row.cutShort);

        auto menu = handler.createPresetMenu();
        std::vector<Item> items;
        collect (menu, items);
        ASSERT_FALSE (items.empty());
        EXPECT_EQ (items.back().text == KwPresetFolder::cutShortText, row.cutShort);

        // Only the top level is scanned here, so the disabled check is about the menu's own last
        // row.
        juce::PopupMenu::MenuItemIterator it (menu);
        const juce::PopupMenu::Item* lastItem = nullptr;
        while (it.next())
            lastItem = &it.getItem();
        ASSERT_NE (lastItem, nullptr);
        if (row.cutShort)
        {
            EXPECT_FALSE (lastItem->isEnabled);
        }
    }
}
