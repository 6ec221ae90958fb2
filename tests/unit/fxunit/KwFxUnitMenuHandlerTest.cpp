/*
 * Tests the preset menu of one effect unit panel against a live processor. The fixture builds the
 * processor's editor, puts a VuVOZIR2_FxUnit_MainPanel on it bound to the processor's parameter
 * store, and swaps the panel's problem and replace-question callbacks for ones that record text
 * and answer from replaceAnswer, so no dialog waits. Tests write files under a preset folder in
 * the test home and call buildPresetMenu, which also fills unitPresetFiles in menu order. They
 * then pass ids to presetMenuHandler or files to presetSaveFileChosen, checking parameters, files
 * on disk and recorded messages.
 */
#include "fxunit/VuVOZIR2_FxUnit_MainPanel.h"
#include "plugin/ProcessorTestSupport.h"
#include "support/RenderSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// One flattened menu line: id is the item's id or one of the marker values described at flatten,
// depth its nesting level.
struct MenuEntry
{
    int id;
    juce::String text;
    int depth;
};

// The menu flattened in display order: separators as id 0, sub-menus as id -1 with their items
// one level deeper.
void flatten (const juce::PopupMenu& menu, int depth, std::vector<MenuEntry>& out)
{
    // The iterator covers only this menu's own items. Recursion puts each sub-menu's items right
    // after its heading, so the result can be compared in order with a flat expected list.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            out.push_back ({ 0, "", depth });
        else if (item.subMenu != nullptr)
        {
            // The heading goes in before its items, matching display order.
            out.push_back ({ -1, item.text, depth });
            flatten (*item.subMenu, depth + 1, out);
        }
        else
            out.push_back ({ item.itemID, item.text, depth });
    }
}

// Each test gets a fresh processor from ProcessorTest, an editor and one panel whose preset folder
// is folder.
class UnitPresetMenu : public ProcessorTest
{
protected:
    UnitPresetMenu()
    {
        folder.createDirectory();
        // The editor must exist before the panel can be added to it as a child.
        editor.reset (processor->createEditorIfNeeded());
        editor->addAndMakeVisible (panel);
        panel.setBounds (0, 0, 280, 154);
        // Messages are collected instead of shown; tests compare problems with exact texts.
        panel.showProblem = [this] (const juce::String& message, juce::Component*) { problems.add (message); };
        // The answer is given at once from replaceAnswer, so a save's outcome is on disk when
        // presetSaveFileChosen returns and tests check it without running the message loop.
        panel.askToReplace = [this] (const juce::String& question, juce::Component*, std::function<void (bool)> answer)
        {
            questions.add (question);
            answer (replaceAnswer);
        };
    }

    // panel, declared after editor, is destroyed before it; removing it here first keeps the
    // editor from holding a child that no longer exists.
    ~UnitPresetMenu() override { editor->removeChildComponent (&panel); }

    juce::AudioProcessorValueTreeState& store() { return *processor->getValueTreeState(); }
    // Reads the raw, unnormalised value, which is why the effect type is compared with index
    // numbers such as 1.0f and 10.0f.
    float value (const juce::String& id) { return store().getRawParameterValue (id)->load(); }
    // Runs the message loop for ms milliseconds so posted work, such as the end of a preset load,
    // can finish before the checks.
    static void settle (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    // Parent folders are made first. The default text is a bare root element, enough for tests
    // that only list files.
    juce::File write (const juce::String& relativePath, const juce::String& text = "<kworvx/>")
    {
        const auto file = folder.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        return file;
    }

    juce::File folder = home.get().getChildFile ("unit presets");
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    // folder is declared before panel, so its path is already set when the panel is built with it.
    VuVOZIR2_FxUnit_MainPanel panel { store(), 0, 1, folder.getFullPathName(), processor->getStateLoadingValue() };
    juce::StringArray problems, questions;
    // Replace questions are answered no unless a test sets this.
    bool replaceAnswer = false;
};

TEST_F (UnitPresetMenu, ListsSubFoldersSideBySideThenTheRootFiles)
{
    write ("b.kworvx");
    write ("A.kworvx");
    write ("notes.txt");
    // A dot-file at the root is left out, while .quiet inside Leads is listed; the dot-folder
    // .secret is left out with its contents, as are notes.txt and the empty folder.
    write (".hidden-root.kworvx");
    write ("Leads/x.kworvx");
    write ("Leads/.quiet.kworvx");
    write ("Leads/Soft/y.kworvx");
    write (".secret/z.kworvx");
    // A folder in which no preset was found is left out.
    folder.getChildFile ("Empty").createDirectory();

    std::vector<MenuEntry> entries;
    flatten (panel.buildPresetMenu(), 0, entries);
    // 1001 to 1003 are the three fixed items, and presets start at 1004. Soft, though inside
    // Leads, is a top-level sub-menu beside it, and root files A and b follow the sub-menus.
    const std::vector<MenuEntry> expected = {
        { 1001, "Save as...", 0 }, { 0, "", 0 },
        { -1, "Leads", 0 },        { 1004, ".quiet", 1 },  { 1005, "x", 1 },
        { -1, "Soft", 0 },         { 1006, "y", 1 },       { 1007, "A", 0 },
        { 1008, "b", 0 },          { 0, "", 0 },           { 1002, "Open Preset Folder", 0 },
        { 1003, "Set Preset Folder", 0 },
    };
    ASSERT_EQ (entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (entries[i].id, expected[i].id) << i;
        EXPECT_EQ (entries[i].text, expected[i].text) << i;
        EXPECT_EQ (entries[i].depth, expected[i].depth) << i;
    }
    // Preset ids map to unitPresetFiles by subtracting 1004: A is 1007, so index 3, after .quiet,
    // x and y.
    EXPECT_EQ (panel.unitPresetFiles[1007 - 1004], folder.getChildFile ("A.kworvx").getFullPathName());
}

TEST_F (UnitPresetMenu, LoadingADelayPresetIntoAFilterUnitSwitchesItsType)
{
    // Starts as another type (index 6) so the load has to switch the unit's type.
    panel.typeChooser.setSelectedItemIndex (6, juce::sendNotificationSync);
    FxUnitPresetFile::Values delay;
    delay.fxIndex = 1;
    delay.knobs[0].value = 0.2;
    // Knob 2's first modulation slot with depth 0.7 and source 4, which come back as moddep21 and
    // modsrc21.
    delay.knobs[1].slots[0] = { 0.7, 4.0 };
    // buttons is zero-based, so index 2 lands on button3.
    delay.buttons[2] = true;
    delay.mix.value = 0.25;
    delay.presetName = "Echo";
    ASSERT_TRUE (FxUnitPresetFile::write (folder.getChildFile ("Echo.kworvx"), delay).wasOk());

    panel.buildPresetMenu();
    // The only preset in the folder, so it has the first preset id.
    panel.presetMenuHandler (KwFxUnitMenuHandler::firstPresetId, &panel);
    settle (300);

    EXPECT_EQ (value ("low_unit2_fxtype"), 1.0f);
    // The first knob's name shows the panel rebuilt its knobs for the delay type.
    EXPECT_EQ (panel.knobPanels[0].effectKnob.getName(), "Time");
    EXPECT_NEAR (value ("low_unit2_knob1"), 0.2f, 1e-6f);
    EXPECT_EQ (value ("low_unit2_modsrc21"), 4.0f);
    EXPECT_NEAR (value ("low_unit2_moddep21"), 0.7f, 1e-6f);
    // The depth knob's suffix follows the loaded source, 4.
    EXPECT_EQ (panel.knobPanels[1].modSlot1.depthKnob.getTextValueSuffix(), "L4");
    EXPECT_EQ (value ("low_unit2_button3"), 1.0f);
    EXPECT_NEAR (value ("low_unit2_slider"), 0.25f, 1e-6f);
    EXPECT_EQ (panel.unitPresetName.toString(), "Echo");
    EXPECT_EQ (processor->getStateLoadingValue().toString(), "0") << "the load's hold is released";
    EXPECT_TRUE (problems.isEmpty());
}

TEST_F (UnitPresetMenu, BadFilesAreRefusedWithAMessageAndTheUnitStaysAsItWas)
{
    // A known state (type 10, knob2 at 0.3) that every refused load must leave untouched.
    panel.typeChooser.setSelectedItemIndex (10, juce::sendNotificationSync);
    store().getParameter ("low_unit2_knob2")->setValueNotifyingHost (0.3f);
    FxUnitPresetFile::Values good;
    good.fxIndex = 22;
    const auto text = FxUnitPresetFile::toXml (good)->toString();
    // Valid XML made from a real preset, with only its fxindex changed to 30.
    write ("type 30.kworvx", text.replace ("fxindex=\"22\"", "fxindex=\"30\""));
    // Parses, but has another root element.
    write ("foreign.kworvx", "<?xml version=\"1.0\"?><something knobUnit1_mainknob=\"1\"/>");
    // Cut off inside an attribute, so it does not parse.
    write ("broken.kworvx", "<kworvx fxindex=");
    // Renames the mix attribute so its value is missing.
    write ("no mix.kworvx", text.replace ("sliderUnit_slider", "sliderUnit_sliderX"));
    const auto gone = write ("gone.kworvx");

    panel.buildPresetMenu();
    // Deleted after the menu is built, so its entry is still listed but the file is gone when
    // chosen.
    gone.deleteFile();
    // Each file is tried from the same state, and problems is cleared first so each must give
    // exactly one message.
    for (int i = 0; i < panel.unitPresetFiles.size(); ++i)
    {
        problems.clear();
        panel.presetMenuHandler (KwFxUnitMenuHandler::firstPresetId + i, &panel);
        settle (150);
        EXPECT_EQ (problems.size(), 1) << panel.unitPresetFiles[i];
        EXPECT_EQ (value ("low_unit2_fxtype"), 10.0f) << panel.unitPresetFiles[i];
        EXPECT_NEAR (value ("low_unit2_knob2"), 0.3f, 1e-6f) << panel.unitPresetFiles[i];
        // Whatever the failure, the state-loading flag is not left at 1.
        EXPECT_NE (processor->getStateLoadingValue().toString(), "1");
    }
    EXPECT_TRUE (panel.unitPresetName.toString().isEmpty());

    // A dismissed menu and ids past the list do nothing.
    problems.clear();
    // Zero is what a dismissed popup menu returns.
    panel.presetMenuHandler (0, &panel);
    // An id well beyond the five listed files.
    panel.presetMenuHandler (KwFxUnitMenuHandler::firstPresetId + 99, &panel);
    EXPECT_TRUE (problems.isEmpty());
}

TEST_F (UnitPresetMenu, SavingAsksAboutTheFileThatIsWrittenAndReplacesItWhole)
{
    panel.typeChooser.setSelectedItemIndex (19, juce::sendNotificationSync);

    // A name with another extension gets the preset extension after it.
    panel.presetSaveFileChosen (folder.getChildFile ("Warm.txt"), &panel);
    const auto warm = folder.getChildFile ("Warm.txt.kworvx");
    ASSERT_TRUE (warm.existsAsFile());
    // The stored preset name is the typed name, without the added extension.
    EXPECT_EQ (juce::parseXML (warm)->getStringAttribute ("presetname"), "Warm.txt");
    // A successful save remembers the folder it wrote into.
    EXPECT_EQ (panel.lastSaveFolder, folder.getFullPathName());
    // Warm.txt.kworvx did not exist, so no question was asked.
    EXPECT_TRUE (questions.isEmpty());

    // "Bright" exists as Bright.kworvx: the question names that file; no means no change.
    const auto bright = write ("Bright.kworvx", "old");
    panel.presetSaveFileChosen (folder.getChildFile ("Bright"), &panel);
    ASSERT_EQ (questions.size(), 1);
    // The question quotes the file name with its extension, not the name as typed.
    EXPECT_TRUE (questions[0].contains ("\"Bright.kworvx\"")) << questions[0];
    EXPECT_EQ (bright.loadFileAsString(), "old");

    // With yes the file is replaced whole and the panel takes the saved name.
    replaceAnswer = true;
    panel.presetSaveFileChosen (folder.getChildFile ("Bright"), &panel);
    FxUnitPresetFile::Values back;
    ASSERT_TRUE (FxUnitPresetFile::read (bright, back).wasOk());
    EXPECT_EQ (back.fxIndex, 19);
    EXPECT_EQ (back.presetName, "Bright");
    EXPECT_EQ (panel.unitPresetName.toString(), "Bright");
    // One more question, since the file existed again.
    EXPECT_EQ (questions.size(), 2);

    // An extension in other letters is kept as typed.
    panel.presetSaveFileChosen (folder.getChildFile ("Loud.KWORVX"), &panel);
    EXPECT_TRUE (folder.getChildFile ("Loud.KWORVX").existsAsFile());
    // The shown name drops the extension even when it is in other letters.
    EXPECT_EQ (panel.unitPresetName.toString(), "Loud");

    // A folder that cannot hold the file: the user is told and nothing is recorded.
    const auto lastFolder = panel.lastSaveFolder;
    // Neither missing nor sub exists, and the save does not create them.
    panel.presetSaveFileChosen (folder.getChildFile ("missing/sub/Dark"), &panel);
    EXPECT_EQ (problems.size(), 1);
    EXPECT_TRUE (problems[0].startsWith ("The preset was not saved.")) << problems[0];
    // The failed save leaves lastSaveFolder and the shown name as they were.
    EXPECT_EQ (panel.lastSaveFolder, lastFolder);
    EXPECT_EQ (panel.unitPresetName.toString(), "Loud");
}

TEST_F (UnitPresetMenu, FolderWarningsAndTheChosenFolderReachTheProcessor)
{
    // An empty folder string counts as not found for both Save as and Open.
    panel.presetFolder = {};
    panel.presetMenuHandler (KwFxUnitMenuHandler::saveAsId, &panel);
    panel.presetMenuHandler (KwFxUnitMenuHandler::openFolderId, &panel);
    EXPECT_EQ (problems, juce::StringArray ({ "Preset folder not found", "Preset folder not found" }));

    const auto chosen = home.get().getChildFile ("elsewhere").getFullPathName();
    // An empty path, as a cancelled chooser gives, is ignored.
    panel.presetFolderChosen ({});
    EXPECT_NE (processor->fxUnitPresetFolder, chosen) << "a cancelled chooser changes nothing";
    panel.presetFolderChosen (chosen);
    EXPECT_EQ (processor->fxUnitPresetFolder, chosen);

    // Every unit takes the processor's folder when its menu opens.
    processor->fxUnitPresetFolder = folder.getFullPathName();
    // Opening the menu copies the processor's folder into the panel.
    panel.openPopupMenu();
    EXPECT_EQ (panel.presetFolder, folder.getFullPathName());
    // The popup is closed and the loop run so no menu is still open when the fixture is torn down.
    juce::PopupMenu::dismissAllActiveMenus();
    settle (50);
}
TEST_F (UnitPresetMenu, FreshInstallMakesTheDefaultFolderOnFirstNeedAndAChosenOneOnlyToSaveIn)
{
    // The test home starts without the default folder, so it does not exist yet.
    const auto defaultFolder = PluginSettingState::getDefaultFxUnitPresetFolder();
    ASSERT_TRUE (defaultFolder.isAChildOf (home.get()));
    ASSERT_FALSE (defaultFolder.exists());

    // The first Save as starts inside the default folder, and what it saves is in the menu.
    panel.presetFolder = defaultFolder.getFullPathName();
    // Save as makes the default folder and opens the file chooser.
    panel.presetMenuHandler (KwFxUnitMenuHandler::saveAsId, &panel);
    EXPECT_TRUE (defaultFolder.isDirectory());
    EXPECT_TRUE (panel.unitPresetChooser.isOpen());
    // Closed by hand; the test then calls presetSaveFileChosen itself in place of a user's choice.
    panel.unitPresetChooser.close();
    panel.presetSaveFileChosen (defaultFolder.getChildFile ("First"), &panel);
    panel.buildPresetMenu();
    // Only the file just saved, with the preset extension added.
    EXPECT_EQ (panel.unitPresetFiles, juce::StringArray (defaultFolder.getChildFile ("First.kworvx").getFullPathName()));

    // "Open Preset Folder" on a fresh install makes the folder instead of saying it is missing.
    defaultFolder.deleteRecursively();
    panel.presetMenuHandler (KwFxUnitMenuHandler::openFolderId, &panel);
    EXPECT_TRUE (defaultFolder.isDirectory());
    EXPECT_FALSE (problems.contains ("Preset folder not found"));

    // A folder the user chose and then removed is not made again to be opened, only to be saved
    // into, and what is saved there is in the menu.
    problems.clear();
    const auto chosen = home.get().getChildFile ("My Unit Presets");
    panel.presetFolder = chosen.getFullPathName();
    // Cleared so the folder of the earlier save plays no part in the Save as below.
    panel.lastSaveFolder.clear();
    panel.presetMenuHandler (KwFxUnitMenuHandler::openFolderId, &panel);
    EXPECT_EQ (problems, juce::StringArray ("Preset folder not found"));
    EXPECT_FALSE (chosen.exists());
    // Save as does make the chosen folder, and adds no message.
    panel.presetMenuHandler (KwFxUnitMenuHandler::saveAsId, &panel);
    EXPECT_TRUE (chosen.isDirectory());
    EXPECT_TRUE (panel.unitPresetChooser.isOpen());
    panel.unitPresetChooser.close();
    EXPECT_EQ (problems, juce::StringArray ("Preset folder not found"));

    // One that cannot be made (a file stands where a folder above it would be) is named, and
    // the chooser starts in the default folder.
    home.get().getChildFile ("A File").replaceWithText ("x");
    // A plain file named A File stands where a parent folder is needed, so this folder cannot be
    // made.
    const auto blocked = home.get().getChildFile ("A File").getChildFile ("Unit Presets");
    panel.presetFolder = blocked.getFullPathName();
    defaultFolder.deleteRecursively();
    panel.presetMenuHandler (KwFxUnitMenuHandler::saveAsId, &panel);
    EXPECT_TRUE (panel.unitPresetChooser.isOpen());
    panel.unitPresetChooser.close();
    // Two messages, not found and then the one naming the folder that could not be made; the
    // default folder is made instead.
    EXPECT_EQ (problems, juce::StringArray (juce::String ("Preset folder not found"),
                                            PluginSettingState::unmadeFolderMessage (blocked.getFullPathName())));
    EXPECT_TRUE (defaultFolder.isDirectory());
}

TEST_F (UnitPresetMenu, ReadOnlyPresetIsNeitherSavedOverNorAskedAbout)
{
    const auto kept = write ("Kept.kworvx", FxUnitPresetFile::toXml ({})->toString());
    // setReadOnly clears the write bits; the rest of the test relies on it.
    ASSERT_TRUE (kept.setReadOnly (true));
    const auto before = kept.loadFileAsString();
    panel.typeChooser.setSelectedItemIndex (5, juce::sendNotificationSync);
    // Even a yes answer goes unused, because no question is asked.
    replaceAnswer = true;

    panel.presetSaveFileChosen (folder.getChildFile ("Kept"), &panel);
    EXPECT_TRUE (questions.isEmpty());
    ASSERT_EQ (problems.size(), 1);
    EXPECT_TRUE (problems[0].startsWith ("The preset was not saved.") && problems[0].contains ("read-only")) << problems[0];
    EXPECT_EQ (kept.loadFileAsString(), before);
    // Mode 0444 afterwards shows the permissions, like the content, were not changed.
    struct stat info {};
    ASSERT_EQ (stat (kept.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0444u);
    EXPECT_TRUE (panel.unitPresetName.toString().isEmpty());
}

TEST_F (UnitPresetMenu, LinkLoopsDevicesAndPipesNeitherHangNorList)
{
    const auto x = write ("Sub/x.kworvx", FxUnitPresetFile::toXml ({})->toString());
    // A relative link target is resolved against the folder the link sits in.
    const auto link = [] (const juce::File& at, const juce::String& to) { ASSERT_EQ (symlink (to.toRawUTF8(), at.getFullPathName().toRawUTF8()), 0); };
    // a points at its own folder and Sub/up at the one above, so a walk that followed links could
    // loop forever.
    link (folder.getChildFile ("a"), ".");
    link (folder.getChildFile ("Sub/up"), "..");
    // Device files that read without end.
    link (folder.getChildFile ("zero.kworvx"), "/dev/zero");
    link (folder.getChildFile ("random.kworvx"), "/dev/urandom");
    const auto pipe = folder.getChildFile ("pipe.kworvx");
    // Opening a FIFO for reading blocks until a writer appears, so a plain read would hang.
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    panel.buildPresetMenu();
    // Only the ordinary preset is listed; loops, devices and pipe are all left out.
    EXPECT_EQ (panel.unitPresetFiles, juce::StringArray (x.getFullPathName()));

    for (const auto* name : { "zero.kworvx", "random.kworvx", "pipe.kworvx" })
    {
        FxUnitPresetFile::Values values;
        values.fxIndex = 7;
        EXPECT_TRUE (FxUnitPresetFile::read (folder.getChildFile (name), values).failed()) << name;
        // A failed read leaves values untouched.
        EXPECT_EQ (values.fxIndex, 7);
    }
    // The walk and all three reads together must stay under five seconds.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 5000.0);
}
} // namespace

TEST_F (UnitPresetMenu, WalkStopsAtItsBoundsAndTheMenuSaysSo)
{
    // Twelve folders F00 to F11, each with one preset; zero padding keeps name order equal to
    // number order.
    for (int i = 0; i < 12; ++i)
        write ("F" + juce::String (i).paddedLeft ('0', 2) + "/a.kworvx");

    // Default limits list everything; a limit of 8 entries or of 0 milliseconds stops the walk
    // before all 12 presets are reached.
    for (const auto& [limits, cutShort] : { std::pair { KwPresetFolder::Limits {}, false },
                                            std::pair { KwPresetFolder::Limits { 8, 10000 }, true },
                                            std::pair { KwPresetFolder::Limits { 10000, 0 }, true } })
    {
        panel.presetWalkLimits = limits;
        std::vector<MenuEntry> entries;
        flatten (panel.buildPresetMenu(), 0, entries);
        const auto found = std::find_if (entries.begin(), entries.end(),
                                         [] (const MenuEntry& e) { return e.text == KwPresetFolder::cutShortText; });
        EXPECT_EQ (found != entries.end(), cutShort) << limits.maxEntries << " " << limits.maxMilliseconds;
        // Presets go missing exactly when the cut-short line appears.
        EXPECT_EQ (panel.unitPresetFiles.size() < 12, cutShort);
        // Nothing happens when its id comes back.
        panel.presetMenuHandler (KwFxUnitMenuHandler::listCutShortId, &panel);
        EXPECT_TRUE (problems.isEmpty());
    }
}

// "Open Preset Folder" of the unit's menu says what could not be opened, and where, when the
// desktop has no opener or its opener gives up; an opener that succeeds says nothing.
TEST_F (UnitPresetMenu, OpenPresetFolderSaysWhenTheDesktopCannotShowIt)
{
    const auto bin = home.get().getChildFile ("bin");
    bin.createDirectory();
    // Kept to restore after each row; an unset PATH is restored as empty.
    const std::string previousPath = std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "";
    struct Row
    {
        const char* what;
        const char* opener; // null: none on the PATH
        const char* says;   // null: nothing
    };
    const Row rows[] = {
        { "no opener", nullptr, "The folder could not be opened: no program to open folders was found.\nIt is:\n" },
        { "an opener that exits 1", "#!/bin/sh\nexit 1\n", "The folder could not be opened (xdg-open failed).\nIt is:\n" },
        { "an opener that succeeds", "#!/bin/sh\nexit 0\n", nullptr },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        problems.clear();
        // Any opener from the previous row is removed, so each row starts with only what it
        // writes.
        const auto opener = bin.getChildFile ("xdg-open");
        opener.deleteFile();
        if (row.opener != nullptr)
        {
            // Plain bytes with LF line ends, so the #! line is read by the system.
            ASSERT_TRUE (opener.replaceWithText (row.opener, false, false, "\n"));
            ASSERT_TRUE (opener.setExecutePermission (true));
        }
        ::setenv ("PATH", (bin.getFullPathName() + ":/nonexistent").toRawUTF8(), 1);
        // While the handler runs, PATH holds only the test's bin and a folder that does not exist;
        // it is restored as soon as the handler returns, before the message loop runs.
        panel.presetMenuHandler (KwFxUnitMenuHandler::openFolderId, &panel);
        ::setenv ("PATH", previousPath.c_str(), 1);

        if (row.says != nullptr)
        {
            // The message arrives later through the message loop, so the test waits for it.
            ASSERT_TRUE (kwtest::runMessageLoopUntil ([this] { return ! problems.isEmpty(); }));
            // The message ends with the folder's full path.
            EXPECT_EQ (problems, juce::StringArray (row.says + folder.getFullPathName()));
        }
        else
        {
            // A full second for any late message before checking there was none.
            settle (1000);
            EXPECT_TRUE (problems.isEmpty()) << problems.joinIntoString ("|");
        }
    }
}

// The unit's menu walks as the plug-in's does: a preset beside a folder larger than one walk
// may read is still listed; a folder of other files, however large, hides nothing.
TEST_F (UnitPresetMenu, APresetBesideAFolderTooLargeToWalkIsListed)
{
    write ("a/Alpha.kworvx");
    const auto big = folder.getChildFile ("b");
    big.createDirectory();
    // Folders count as presets do: 300 of them are more than a walk of 200 may look at.
    for (int i = 0; i < 300; ++i)
        big.getChildFile ("d" + juce::String (i)).createDirectory();
    // At most 200 entries and 10 seconds.
    panel.presetWalkLimits = { 200, 10000 };

    std::vector<MenuEntry> entries;
    flatten (panel.buildPresetMenu(), 0, entries);
    // Alpha is found although b is too big to walk to its end.
    EXPECT_EQ (panel.unitPresetFiles, juce::StringArray (folder.getChildFile ("a/Alpha.kworvx").getFullPathName()));
    // One sub-menu, for a; neither b nor its empty folders are shown.
    const auto folders = std::count_if (entries.begin(), entries.end(), [] (const MenuEntry& e) { return e.id == -1; });
    EXPECT_EQ (folders, 1);
    // The menu still says that the walk was cut short.
    EXPECT_TRUE (std::any_of (entries.begin(), entries.end(),
                              [] (const MenuEntry& e) { return e.text == KwPresetFolder::cutShortText; }));
}

TEST_F (UnitPresetMenu, PresetsBehindAFolderOfOtherFilesAreListed)
{
    const auto crowded = folder.getChildFile ("a");
    crowded.createDirectory();
    // 12000 empty files without the preset extension, made with open and close directly.
    for (int i = 0; i < 12000; ++i)
        ::close (::open (crowded.getChildFile ("f" + juce::String (i)).getFullPathName().toRawUTF8(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    // Filled in name order: One, Three, Two.
    juce::StringArray expected;
    for (const auto* name : { "b/One.kworvx", "b/Three.kworvx", "b/Two.kworvx" })
        expected.add (write (name).getFullPathName());

    // The usual count, and a time no machine takes, however slow (a sanitizer build on a busy
    // machine reads the crowded folder in more than the usual 300 ms).
    panel.presetWalkLimits.maxMilliseconds = 10 * 60 * 1000;

    std::vector<MenuEntry> entries;
    flatten (panel.buildPresetMenu(), 0, entries);
    // All three presets in b are listed, in name order.
    EXPECT_EQ (panel.unitPresetFiles, expected);
    // With the default entry limit, 12000 other files do not cut the walk short.
    EXPECT_FALSE (std::any_of (entries.begin(), entries.end(),
                               [] (const MenuEntry& e) { return e.text == KwPresetFolder::cutShortText; }));
}
