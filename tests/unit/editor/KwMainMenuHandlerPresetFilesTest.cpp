/*
 * Tests the preset file behaviour of the main menu handler: how Save and Save As write a single
 * zip archive, how typed names are cleaned, and how overwrite, read-only and failed writes are
 * handled. They also cover loading from the menu, the arrows and drops, undo, and how the preset
 * folder is walked under count and time limits. The fixture supplies a processor, a handler that
 * records chooser starts, alerts, overwrite questions and opened folders instead of showing them,
 * a presets folder and a home folder. A load runs in two steps: the handler queues state on the
 * processor, and `finishLoad` applies it. The handler keeps a busy guard until `releasePresetLoad`
 * is called after the processor has nothing pending.
 */
#include "MenuHandlerTestSupport.h"

#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The header every saved entry must begin with: a declaration followed by CRLF and a blank CRLF
// line, then the root element, as checked after the first Save As.
constexpr const char* xmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";

// True only when every '\n' has a '\r' just before it and at least one CRLF exists, so "a\r\nb"
// passes, "a\nb" fails, and a text with no line ends at all, such as "abc", also fails.
bool everyLineEndIsCrLf (const juce::String& text)
{
    // Each search starts one past the last '\n' found; a '\n' at index 0 has no room for a '\r'
    // and fails at once.
    for (int i = text.indexOfChar ('\n'); i >= 0; i = text.indexOfChar (i + 1, '\n'))
        if (i == 0 || text[i - 1] != '\r')
            return false;
    return text.contains ("\r\n");
}

// Plants an archive with any entry name and any content, bypassing the save path, so tests can
// build foreign, broken or oddly named presets. The entry is stored with compression level 1.
void writeArchive (const juce::File& archive, const juce::String& entryName, const juce::String& text)
{
    juce::ZipFile::Builder builder;
    // The stream copies the UTF-8 bytes (the final `true`), so the temporary buffer of `text` need
    // not outlive the builder.
    builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true), 1, entryName,
                      juce::Time::getCurrentTime());
    juce::FileOutputStream out (archive);
    builder.writeToStream (out, nullptr);
}

// Builds a minimal state with the plug-in's root tag, a preset name and one parameter, enough for
// a load to set that name and value.
juce::String stateText (const juce::String& presetName, float lowIn)
{
    juce::XmlElement xml ("VUVOZIR2");
    xml.setAttribute ("presetName", presetName);
    // The double overload writes the value as a number, which the reading side gets back with
    // `getDoubleAttribute`.
    xml.setAttribute ("low_bandctrl_in", (double) lowIn);
    return xml.toString();
}
// Empty files that are no preset, which the walk must still look at.
void fillWithPlainFiles (const juce::File& folder, int count)
{
    // The folder is made first so that each raw `open` has a parent; POSIX calls keep creating
    // 12,000 empty files cheap.
    folder.createDirectory();
    for (int i = 0; i < count; ++i)
        ::close (::open (folder.getChildFile ("f" + juce::String (i)).getFullPathName().toRawUTF8(),
                         O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
}

// Empty folders, which the walk counts as it counts presets.
void fillWithFolders (const juce::File& folder, int count)
{
    // Folder creation is per child, so with a count of 300 the walk meets 300 entries inside this
    // one folder.
    folder.createDirectory();
    for (int i = 0; i < count; ++i)
        folder.getChildFile ("d" + juce::String (i)).createDirectory();
}

// A walk that stops after 200 presets and folders: trees larger than that stay small to make.
constexpr KwPresetFolder::Limits smallWalk { 200, 10000 };
} // namespace

// Groups these tests under their own name; all setup comes from `MenuHandlerTest`.
class PresetFiles : public MenuHandlerTest
{
};

// Save with no current preset opens the chooser in the presets folder. Save As then writes exactly
// one archive, and a later Save rewrites that same archive without a dialog and clears the
// trailing "*" from the name.
TEST_F (PresetFiles, SaveAsWritesOneArchiveAndSaveRewritesItWithoutADialog)
{
    auto& p = *processor;
    handler.menuItemSelected (KwMainMenuHandler::saveId);
    // Only one chooser start is recorded, so a later check of the count at 1 proves Save did not
    // ask again.
    ASSERT_EQ (handler.saveChooserStarts.size(), 1u) << "Save without a current preset asks for a name";
    EXPECT_EQ (handler.saveChooserStarts[0], presets);

    set (p, "low_bandctrl_in", 0.25f);
    handler.saveAsChosen (presets.getChildFile ("Warm"));

    const auto archive = presets.getChildFile ("Warm.zip");
    // `everythingIn` lists the folder's contents, so no temporary or hidden file may be left
    // beside the archive.
    EXPECT_EQ (everythingIn (presets), juce::Array<juce::File> ({ archive })) << "nothing else, hidden or not";
    const auto [names, text] = entriesOf (archive);
    EXPECT_EQ (names, juce::StringArray ("Warm.kwpreset"));
    juce::MemoryBlock bytes;
    archive.loadFileAsData (bytes);
    // In a zip local file header, bytes 8 and 9 hold the compression method in little-endian
    // order; 8 is deflate, so the entry is not merely stored.
    EXPECT_EQ (juce::ByteOrder::littleEndianShort (static_cast<const char*> (bytes.getData()) + 8), 8) << "deflate";
    EXPECT_TRUE (text.startsWith (juce::String (xmlDeclaration) + "<VUVOZIR2"));
    EXPECT_TRUE (everyLineEndIsCrLf (text));
    EXPECT_EQ (p.presetNameValue.toString(), "Warm");
    EXPECT_EQ (p.currentPresetPath, archive.getFullPathName());
    // The entry equals the processor's own state string byte for byte, so the declaration and CRLF
    // line ends above come from that string's format.
    EXPECT_EQ (text, p.getXmlStateForSaveingPreset().toString()) << "the file holds the state as it now stands";

    set (p, "low_bandctrl_in", 0.75f);
    // A trailing "*" on the name stands for unsaved edits; after Save both the processor and the
    // stored `presetName` read "Warm".
    p.presetNameValue = "Warm*";
    handler.menuItemSelected (KwMainMenuHandler::saveId);
    EXPECT_EQ (handler.saveChooserStarts.size(), 1u) << "Save of a current preset shows no dialog";
    EXPECT_EQ (everythingIn (presets), juce::Array<juce::File> ({ archive }));
    const auto reread = KwPresetArchive::read (archive);
    ASSERT_NE (reread, nullptr);
    EXPECT_EQ (reread->getDoubleAttribute ("low_bandctrl_in"), 0.75);
    EXPECT_EQ (reread->getStringAttribute ("presetName"), "Warm");
    EXPECT_EQ (p.presetNameValue.toString(), "Warm");
    EXPECT_EQ (p.currentPresetPath, archive.getFullPathName());

    // The next Save As starts where the last one saved.
    handler.saveAsChosen (presets.getChildFile ("Sub/Deep/Cold"));
    EXPECT_TRUE (presets.getChildFile ("Sub/Deep/Cold.zip").existsAsFile());
    handler.menuItemSelected (KwMainMenuHandler::saveAsId);
    ASSERT_EQ (handler.saveChooserStarts.size(), 2u);
    // The second chooser starts in the folder of the last successful save, not in the presets
    // root.
    EXPECT_EQ (handler.saveChooserStarts[1], presets.getChildFile ("Sub/Deep"));
}

// Each row types a name into a chooser that opened in its own folder; the archive always ends in
// ".zip", while the entry keeps the typed preset extension in its typed case or gets ".kwpreset".
TEST_F (PresetFiles, TypedNamesGiveTheArchiveAndEntry)
{
    struct Row
    {
        const char* folder;
        const char* typed;
        const char* archive;
        const char* entry;
    };
    const Row rows[] = {
        { "A", "Warm", "Warm.zip", "Warm.kwpreset" },
        { "B", "Warm.zip", "Warm.zip", "Warm.kwpreset" },
        { "C", "Warm.KWPRESET", "Warm.zip", "Warm.KWPRESET" },
        // The folder the user chose stays as it is; only the name loses what files may not hold.
        { "Presets #2", "Pad: #1?", "Pad 1.zip", "Pad 1.kwpreset" },
    };
    for (const auto& row : rows)
    {
        const auto folder = presets.getChildFile (row.folder);
        handler.saveAsChosen (folder.getChildFile (row.typed));
        const auto archive = folder.getChildFile (row.archive);
        // Separate folders per row make the check of exactly one file meaningful; a shared folder
        // would hold every row's archive.
        EXPECT_EQ (everythingIn (folder), juce::Array<juce::File> ({ archive })) << row.typed;
        EXPECT_EQ (entriesOf (archive).first, juce::StringArray (row.entry)) << row.typed;
        EXPECT_EQ (processor->currentPresetPath, archive.getFullPathName()) << row.typed;
    }

    // A cancelled chooser and a name that reduces to nothing save nothing.
    const auto before = everythingIn (presets).size();
    // A default `juce::File` stands for a cancelled chooser; "?#" loses every character and leaves
    // no name to save under.
    handler.saveAsChosen (juce::File());
    handler.saveAsChosen (presets.getChildFile ("?#"));
    EXPECT_EQ (everythingIn (presets).size(), before);
}

// The overwrite question names the ".zip" that would be replaced, whichever spelling was typed.
// Refusing keeps the old bytes and the processor's name, and accepting writes the new state.
TEST_F (PresetFiles, OverwriteIsAskedAboutTheArchiveThatWouldBeReplaced)
{
    auto& p = *processor;
    const auto archive = presets.getChildFile ("Warm.zip");
    handler.saveAsChosen (presets.getChildFile ("Warm"));
    // The first save has no existing archive, so no question is recorded.
    ASSERT_TRUE (handler.overwriteQuestions.empty());
    const auto firstBytes = archive.loadFileAsString();

    set (p, "low_bandctrl_in", 0.1f);
    p.presetNameValue = "Other";
    handler.overwriteAnswer = false;
    handler.saveAsChosen (presets.getChildFile ("Warm"));
    ASSERT_EQ (handler.overwriteQuestions, std::vector<juce::File> ({ archive }));
    EXPECT_EQ (archive.loadFileAsString(), firstBytes) << "a refusal keeps the file";
    // A refused save leaves the name as it was set, not the name typed in the chooser.
    EXPECT_EQ (p.presetNameValue.toString(), "Other");

    handler.overwriteAnswer = true;
    handler.saveAsChosen (presets.getChildFile ("Warm.KWPRESET"));
    ASSERT_EQ (handler.overwriteQuestions.size(), 2u);
    EXPECT_EQ (handler.overwriteQuestions[1], archive);
    // "Warm.KWPRESET" still targets Warm.zip, so the question and the write both land on that one
    // archive.
    EXPECT_FLOAT_EQ ((float) KwPresetArchive::read (archive)->getDoubleAttribute ("low_bandctrl_in"), 0.1f);
}

// A directory named like the archive makes the write fail even for root. The failure must alert
// and leave the name with its "*", the stored path and the directory untouched.
TEST_F (PresetFiles, FailedSaveKeepsTheNameAndPathAndSaysSo)
{
    auto& p = *processor;
    // Tests run as root, who may write anywhere: a folder where the archive goes fails for anyone.
    const auto folderInTheWay = presets.getChildFile ("Dir.zip");
    folderInTheWay.createDirectory();
    p.currentPresetPath = folderInTheWay.getFullPathName();
    p.presetNameValue = "Before*";

    handler.menuItemSelected (KwMainMenuHandler::saveId);
    ASSERT_EQ (handler.alerts.size(), 1u);
    EXPECT_FALSE (handler.alerts[0].isEmpty());
    EXPECT_EQ (p.presetNameValue.toString(), "Before*");
    EXPECT_EQ (p.currentPresetPath, folderInTheWay.getFullPathName());
    EXPECT_TRUE (folderInTheWay.isDirectory());
    // The count of 1 is the blocking directory itself: the failed write left no stray file.
    EXPECT_EQ (everythingIn (presets).size(), 1);

    handler.overwriteAnswer = true;
    // "Dir" maps to Dir.zip, the directory, so Save As fails too even with the overwrite answered
    // yes.
    handler.saveAsChosen (presets.getChildFile ("Dir"));
    EXPECT_EQ (handler.alerts.size(), 2u);
    EXPECT_EQ (p.presetNameValue.toString(), "Before*");
    // A failed Save As does not record a folder, so the next chooser start is not moved by it.
    EXPECT_TRUE (p.lastSaveFolder.isEmpty());
}

// Saves a state with random parameters (seed 2112), a changed effect order and several UI strings.
// A fresh processor with its own handler then loads it by arrow, and its host chunk must equal the
// source's.
TEST_F (PresetFiles, ReloadedPresetRestoresTheWholeStateLikeAHostChunk)
{
    auto& source = *processor;
    setRandomValues (source, 2112);
    source.fxOrderIsChanged (1, { 2, 0, 4, 1, 3 });
    setUiText (source, "fxHideStates3", "1_1_0_0_1");
    setUiText (source, "bandViewPos2", "12.5");
    setUiText (source, "lockStates", "0_1_0_1");
    handler.saveAsChosen (presets.getChildFile ("Warm"));
    const auto expected = chunkXml (source);
    ASSERT_NE (expected, nullptr);

    Vuvozir2AudioProcessor target;
    RecordingMenuHandler targetHandler (target);
    target.presetLocationValue = presets.getFullPathName();
    // With no current preset, the forward arrow reaches the first listed preset, here the only
    // one, Warm.zip. The load is queued, so the guard is already busy.
    targetHandler.presetArrow (1);
    ASSERT_TRUE (targetHandler.isPresetLoadBusy());
    finishLoad (target);

    const auto loaded = chunkXml (target);
    ASSERT_NE (loaded, nullptr);
    // Comparing attribute by attribute names the first attribute that differs. The equivalence
    // check after it also catches extra attributes, child elements and a change in attribute
    // order, since `false` keeps order significant.
    for (int i = 0; i < expected->getNumAttributes(); ++i)
        EXPECT_EQ (loaded->getStringAttribute (expected->getAttributeName (i)), expected->getAttributeValue (i))
            << expected->getAttributeName (i);
    EXPECT_TRUE (loaded->isEquivalentTo (expected.get(), false));
    EXPECT_EQ (target.presetNameValue.toString(), "Warm");
    EXPECT_EQ (target.currentPresetPath, presets.getChildFile ("Warm.zip").getFullPathName());
}

// Undoing a load gives back the file with the state: Save after the undo must not write the
// older state over the preset just loaded.
TEST_F (PresetFiles, UndoingALoadGivesBackTheCurrentFile)
{
    auto& p = *processor;
    p.presetLocationValue = presets.getFullPathName();
    const auto first = presets.getChildFile ("A.zip").getFullPathName();
    const auto second = presets.getChildFile ("B.zip").getFullPathName();
    // These entries end in ".xml", yet they load: the entry name is not checked.
    writeArchive (presets.getChildFile ("A.zip"), "A.xml", stateText ("A", 0.25f));
    writeArchive (presets.getChildFile ("B.zip"), "B.xml", stateText ("B", 0.75f));

    ASSERT_TRUE (handler.loadPresetWithFile (juce::File (first)));
    finishLoad (p);
    ASSERT_TRUE (handler.loadPresetWithFile (juce::File (second)));
    finishLoad (p);
    ASSERT_EQ (p.currentPresetPath, second);

    p.undoManager.undo();
    EXPECT_EQ (p.presetNameValue.toString(), "A");
    EXPECT_EQ (p.currentPresetPath, first);
    p.undoManager.redo();
    EXPECT_EQ (p.presetNameValue.toString(), "B");
    EXPECT_EQ (p.currentPresetPath, second);
}

// Archives that cannot load are refused one by one with a message and leave the current path and
// state alone. A valid archive with any entry name still loads.
TEST_F (PresetFiles, OnlyRealPresetsLoadOrBecomeCurrent)
{
    auto& p = *processor;
    presets.getChildFile ("a text.zip").replaceWithText ("just text");
    writeArchive (presets.getChildFile ("b foreign.zip"), "b.kwpreset", "<?xml version=\"1.0\"?>\n<OTHER low_bandctrl_in=\"0.1\"/>");
    writeArchive (presets.getChildFile ("c not xml.zip"), "c.kwpreset", "no xml here");
    // Dropping the last 40 characters cuts the XML short, so it cannot parse.
    writeArchive (presets.getChildFile ("d cut.zip"), "d.kwpreset", stateText ("Cut", 0.2f).dropLastCharacters (40));
    writeArchive (presets.getChildFile ("e good.zip"), "any/name.txt", stateText ("Good", 0.3f));
    presets.getChildFile ("f gone.zip").replaceWithText ("x");
    // The menu is built while "f gone.zip" exists, so it gets an item; the file is removed
    // afterwards to test a stale item.
    handler.createPresetMenu();
    presets.getChildFile ("f gone.zip").deleteFile();

    const juce::String before = "/somewhere/Before.zip";
    p.currentPresetPath = before;
    // A file picked by name that does not load says so, as a unit preset does.
    const std::map<int, juce::String> said {
        { 1, "The preset file \"a text.zip\" cannot be read." },
        { 2, "The preset file \"b foreign.zip\" cannot be read." },
        { 3, "The preset file \"c not xml.zip\" cannot be read." },
        { 4, "The preset file \"d cut.zip\" cannot be read." },
        { 6, "The preset file \"f gone.zip\" no longer exists." },
    };
    // Menu ids follow the alphabetical order of the file names, a to f, which is why the letters
    // prefix each name.
    for (const auto& [id, message] : said)
    {
        handler.menuItemSelected (id);
        // Nothing is queued for a failed pick, so no state change and no fade can follow.
        EXPECT_FALSE (p.isStatePending()) << id << ": no fade, nothing queued";
        EXPECT_EQ (p.currentPresetPath, before) << id;
        EXPECT_EQ (handler.alerts, std::vector<juce::String> { message }) << id;
        handler.alerts.clear();
        // A failed pick still holds the busy guard until it is released, like a successful one.
        EXPECT_TRUE (handler.isPresetLoadBusy());
        handler.releasePresetLoad();
        EXPECT_FALSE (handler.isPresetLoadBusy());
    }
    // None of the refused picks changed the parameter.
    EXPECT_EQ (plain (p, "low_bandctrl_in"), 0.5f);

    // The entry's name does not matter.
    handler.menuItemSelected (5);
    finishLoad (p);
    EXPECT_EQ (p.currentPresetPath, presets.getChildFile ("e good.zip").getFullPathName());
    EXPECT_EQ (plain (p, "low_bandctrl_in"), 0.3f);
    EXPECT_EQ (p.presetNameValue.toString(), "Good");
    EXPECT_TRUE (handler.recordedNothing());
}

// A load keeps the handler busy until `releasePresetLoad`. Menu picks, arrows and drops in that
// window are ignored, and a release while the processor still has the load pending does not end
// the window.
TEST_F (PresetFiles, ChoicesStepsAndDropsInsideTheBusyWindowLoadOnce)
{
    auto& p = *processor;
    writeArchive (presets.getChildFile ("A.zip"), "A.kwpreset", stateText ("A", 0.2f));
    writeArchive (presets.getChildFile ("B.zip"), "B.kwpreset", stateText ("B", 0.4f));
    handler.createPresetMenu();

    handler.menuItemSelected (1);
    // Item 1 is A.zip, the first of the two archives by name.
    finishLoad (p);
    EXPECT_EQ (p.presetNameValue.toString(), "A");

    // Applied, but the window's guard has not released yet: everything else is ignored.
    p.presetNameValue = "edited";
    handler.menuItemSelected (1);
    handler.menuItemSelected (2);
    handler.presetArrow (1);
    handler.presetFilesDropped ({ presets.getChildFile ("B.zip").getFullPathName() });
    EXPECT_FALSE (p.isStatePending());
    EXPECT_EQ (p.presetNameValue.toString(), "edited");

    handler.releasePresetLoad();
    ASSERT_FALSE (handler.isPresetLoadBusy());
    // The current preset is A, so the forward arrow queues B.
    handler.presetArrow (1);

    // The guard holds for as long as the processor has the load pending.
    handler.releasePresetLoad();
    EXPECT_TRUE (handler.isPresetLoadBusy());
    finishLoad (p);
    EXPECT_EQ (p.currentPresetPath, presets.getChildFile ("B.zip").getFullPathName());
    handler.releasePresetLoad();
    EXPECT_FALSE (handler.isPresetLoadBusy());
    EXPECT_EQ (p.presetNameValue.toString(), "B");
    EXPECT_EQ (plain (p, "low_bandctrl_in"), 0.4f);
}

// A drop is accepted only when its first file ends in ".zip" in lowercase, and only that first
// file is loaded.
TEST_F (PresetFiles, DropsTakeTheFirstFileWhenItEndsInZipExactly)
{
    const auto good = presets.getChildFile ("Drop.zip");
    writeArchive (good, "Drop.kwpreset", stateText ("Drop", 0.6f));
    const auto upper = presets.getChildFile ("Upper.ZIP");
    writeArchive (upper, "Upper.kwpreset", stateText ("Upper", 0.7f));

    struct Row
    {
        juce::StringArray files;
        bool interested;
    };
    const Row rows[] = {
        { { good.getFullPathName() }, true },
        { { upper.getFullPathName() }, false },
        { { "/x/zip" }, false },
        { { "/x/a.zip.txt", good.getFullPathName() }, false },
        { {}, false },
    };
    for (const auto& row : rows)
        EXPECT_EQ (KwMainMenuHandler::isInterestedInPresetDrop (row.files), row.interested) << row.files.joinIntoString (",");

    // A refused drop does nothing at all: the guard is not taken and nothing is queued.
    handler.presetFilesDropped ({ upper.getFullPathName() });
    EXPECT_FALSE (handler.isPresetLoadBusy());
    EXPECT_FALSE (processor->isStatePending());

    handler.presetFilesDropped ({ good.getFullPathName(), upper.getFullPathName() });
    EXPECT_TRUE (handler.isPresetLoadBusy());
    finishLoad (*processor);
    EXPECT_EQ (processor->currentPresetPath, good.getFullPathName());
    EXPECT_EQ (processor->presetNameValue.toString(), "Drop");
}

// Forward and backward arrows wrap around the listed archives and skip B.zip, which is not a zip.
// Upper.ZIP is never listed, so it is never reached.
TEST_F (PresetFiles, ArrowsStepPastFilesThatDoNotLoad)
{
    auto& p = *processor;
    writeArchive (presets.getChildFile ("A.zip"), "A.kwpreset", stateText ("A", 0.2f));
    presets.getChildFile ("B.zip").replaceWithText ("not a preset");
    writeArchive (presets.getChildFile ("C.zip"), "C.kwpreset", stateText ("C", 0.6f));
    // Archives end in ".zip" exactly: this one is neither listed nor stepped onto.
    writeArchive (presets.getChildFile ("Upper.ZIP"), "Upper.kwpreset", stateText ("Upper", 0.9f));

    struct Row
    {
        int direction;
        juce::StringArray reached;
    };
    // Direction 1 steps forward and 0 back; from no current preset, forward starts at A and
    // backward at C, the last, and each then wraps: A, C, A, C.
    const Row rows[] = { { 1, { "A", "C", "A", "C" } }, { 0, { "C", "A", "C", "A" } } };
    for (const auto& row : rows)
    {
        // Clearing the path makes each direction start from no current preset.
        p.currentPresetPath.clear();
        for (const auto& expected : row.reached)
        {
            handler.presetArrow (row.direction);
            finishLoad (p);
            handler.releasePresetLoad();
            ASSERT_FALSE (handler.isPresetLoadBusy());
            EXPECT_EQ (p.presetNameValue.toString(), expected) << "direction " << row.direction;
            EXPECT_EQ (p.currentPresetPath, presets.getChildFile (expected + ".zip").getFullPathName());
        }
    }

    // With nothing loadable the step gives up after one round and leaves everything as it was.
    presets.getChildFile ("A.zip").replaceWithText ("x");
    presets.getChildFile ("C.zip").replaceWithText ("x");
    handler.presetArrow (1);
    EXPECT_FALSE (p.isStatePending());
    EXPECT_EQ (p.currentPresetPath, presets.getChildFile ("A.zip").getFullPathName());
}

// On a fresh install, the default folder is created the first time it is needed: for Save As and
// for Open Preset Folder. A folder the user chose is created only for saving, and one that cannot
// be created is named in an alert before the chooser falls back to the default.
TEST_F (PresetFiles, FreshInstallMakesTheDefaultFolderOnFirstNeedAndAChosenOneOnlyToSaveIn)
{
    auto& p = *processor;
    const auto defaultFolder = PluginSettingState::getDefaultPresetFolder();
    ASSERT_TRUE (defaultFolder.isAChildOf (home.get()));
    ASSERT_FALSE (defaultFolder.exists());

    // The first Save As starts inside the default folder, and what it saves is in the menu.
    p.presetLocationValue = defaultFolder.getFullPathName();
    // Save As creates the default folder before the chooser starts inside it.
    handler.menuItemSelected (KwMainMenuHandler::saveAsId);
    ASSERT_EQ (handler.saveChooserStarts.size(), 1u);
    EXPECT_EQ (handler.saveChooserStarts[0], defaultFolder);
    EXPECT_TRUE (defaultFolder.isDirectory());
    handler.saveAsChosen (defaultFolder.getChildFile ("Preset"));
    handler.createPresetMenu();
    EXPECT_EQ (handler.getPresetFileList(), juce::StringArray (defaultFolder.getChildFile ("Preset.zip").getFullPathName()));

    // "Open Preset Folder" on a fresh install opens the folder it made.
    defaultFolder.deleteRecursively();
    // The default folder, deleted just before, is made again and opened with no alert.
    handler.menuItemSelected (KwMainMenuHandler::openPresetFolderId);
    EXPECT_EQ (handler.opened, std::vector<juce::String> { defaultFolder.getFullPathName() });
    EXPECT_TRUE (handler.alerts.empty());

    // A folder the user chose and then removed is not made again to be opened, only to be saved
    // into: the chooser opens in it, not in its parent with its name as the preset's.
    const auto chosen = home.get().getChildFile ("My Presets");
    p.presetLocationValue = chosen.getFullPathName();
    handler.menuItemSelected (KwMainMenuHandler::openPresetFolderId);
    EXPECT_EQ (handler.alerts, std::vector<juce::String> { "Presets folder not found!\n" + chosen.getFullPathName() });
    EXPECT_FALSE (chosen.exists());
    // The earlier Save As recorded the default folder as the last save folder; clearing it makes
    // the chooser start from the set location.
    p.lastSaveFolder.clear();
    handler.menuItemSelected (KwMainMenuHandler::saveAsId);
    EXPECT_TRUE (chosen.isDirectory());
    ASSERT_EQ (handler.saveChooserStarts.size(), 2u);
    EXPECT_EQ (handler.saveChooserStarts[1], chosen);

    // One that cannot be made (a file stands where a folder above it would be) is named, and
    // the chooser starts in the default folder.
    handler.alerts.clear();
    // A plain file named "A File" stands where a parent folder would be, so "A File/Presets"
    // cannot be created.
    home.get().getChildFile ("A File").replaceWithText ("x");
    const auto blocked = home.get().getChildFile ("A File").getChildFile ("Presets");
    p.presetLocationValue = blocked.getFullPathName();
    handler.menuItemSelected (KwMainMenuHandler::saveAsId);
    EXPECT_EQ (handler.alerts, std::vector<juce::String> { PluginSettingState::unmadeFolderMessage (blocked.getFullPathName()) });
    ASSERT_EQ (handler.saveChooserStarts.size(), 3u);
    EXPECT_EQ (handler.saveChooserStarts[2], defaultFolder);
    EXPECT_TRUE (defaultFolder.isDirectory());
}

// A read-only archive refuses both Save and Save As with a message and raises no overwrite
// question. Its bytes and its permission bits stay as they were.
TEST_F (PresetFiles, ReadOnlyArchiveIsNeitherSavedOverNorAskedAbout)
{
    auto& p = *processor;
    handler.saveAsChosen (presets.getChildFile ("Kept"));
    const auto archive = presets.getChildFile ("Kept.zip");
    // From here the archive has no write bits, which the check below expects as exactly 0444.
    ASSERT_TRUE (archive.setReadOnly (true));
    juce::MemoryBlock before;
    archive.loadFileAsData (before);

    // Save of the current preset, then Save As onto its name: refused with a message each time.
    set (p, "low_bandctrl_in", 0.9f);
    handler.menuItemSelected (KwMainMenuHandler::saveId);
    handler.saveAsChosen (presets.getChildFile ("Kept"));
    ASSERT_EQ (handler.alerts.size(), 2u);
    for (const auto& alert : handler.alerts)
        EXPECT_TRUE (alert.startsWith ("The preset was not saved.") && alert.contains ("read-only")) << alert;
    // Refusal comes before the overwrite question; a yes could not be carried out anyway.
    EXPECT_TRUE (handler.overwriteQuestions.empty());

    juce::MemoryBlock after;
    archive.loadFileAsData (after);
    EXPECT_EQ (after, before);
    struct stat info {};
    ASSERT_EQ (stat (archive.getFullPathName().toRawUTF8(), &info), 0);
    // Only the permission bits are compared: the save attempts neither rewrote nor re-permissioned
    // the file.
    EXPECT_EQ (info.st_mode & 0777, 0444u);
    EXPECT_EQ (everythingIn (presets), juce::Array<juce::File> ({ archive }));
}

// Symlink loops, links to devices, a link to a real archive and a FIFO are placed in the tree.
// Building the menu must finish, listing each real preset once and leaving out devices and pipes.
TEST_F (PresetFiles, LinkLoopsDevicesAndPipesNeitherHangNorList)
{
    auto& p = *processor;
    presets.getChildFile ("Sub").createDirectory();
    writeArchive (presets.getChildFile ("Sub/A.zip"), "A.kwpreset", stateText ("A", 0.2f));
    const auto link = [] (const juce::File& at, const juce::String& to) { ASSERT_EQ (symlink (to.toRawUTF8(), at.getFullPathName().toRawUTF8()), 0); };
    // "a" and "b" point at the presets folder itself, and "Sub/up" at its parent: each would loop
    // back into the tree if followed blindly.
    link (presets.getChildFile ("a"), ".");
    link (presets.getChildFile ("b"), ".");
    link (presets.getChildFile ("Sub/up"), "..");
    link (presets.getChildFile ("zero.zip"), "/dev/zero");
    link (presets.getChildFile ("random.zip"), "/dev/urandom");
    link (presets.getChildFile ("B.zip"), presets.getChildFile ("Sub/A.zip").getFullPathName());
    // A FIFO with no writer is placed where a plain read would wait.
    ASSERT_EQ (mkfifo (presets.getChildFile ("pipe.zip").getFullPathName().toRawUTF8(), 0644), 0);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    handler.createPresetMenu();
    // B.zip is listed because it links to a regular file; Sub/A.zip appears once despite the
    // looping links.
    EXPECT_EQ (handler.getPresetFileList(), juce::StringArray (presets.getChildFile ("Sub/A.zip").getFullPathName(),
                                                                presets.getChildFile ("B.zip").getFullPathName()))
        << "each preset once, links to files kept, devices and pipes left out";

    // Named directly (a drop, a stored current path) they are refused at once.
    for (const auto* name : { "zero.zip", "random.zip", "pipe.zip" })
    {
        handler.presetFilesDropped ({ presets.getChildFile (name).getFullPathName() });
        EXPECT_FALSE (p.isStatePending()) << name;
        // Released each time so the next drop is not ignored by the busy guard.
        handler.releasePresetLoad();
    }
    // The forward arrow reaches A, the first listed entry, through the same walk.
    handler.presetArrow (1);
    finishLoad (p);
    EXPECT_EQ (p.presetNameValue.toString(), "A");
    // Five seconds bounds the whole test; a read from /dev/zero or the FIFO would exceed it.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 5000.0);
}

// Trees larger than one walk may read: the presets nearest the top are still listed and reached
// by the arrows, folders in which no preset was found are left out, and the last, greyed item
// says that the list is cut short.
TEST_F (PresetFiles, PresetsNearTheTopOfATreeTooLargeToWalkAreListedAndStepped)
{
    // In the first row the walk stops inside "b", whose 300 folders exceed the limit of 200; "a"
    // keeps its preset and is the only submenu. In the second row, Top.zip plus 30 folders of 10
    // also exceeds 200, and no folder held a preset, so there is no submenu at all.
    auto& p = *processor;
    struct Row
    {
        const char* what;
        std::function<void (const juce::File&)> make;
        juce::StringArray subMenus;
        juce::StringArray listed;
    };
    const Row rows[] = {
        { "a preset beside a folder of 300 folders",
          [] (const juce::File& root)
          {
              root.getChildFile ("a").createDirectory();
              writeArchive (root.getChildFile ("a/Alpha.zip"), "Alpha.kwpreset", stateText ("Alpha", 0.2f));
              fillWithFolders (root.getChildFile ("b"), 300);
          },
          { "a" },
          { "a/Alpha.zip" } },
        { "a preset beside 30 folders of 10 folders",
          [] (const juce::File& root)
          {
              writeArchive (root.getChildFile ("Top.zip"), "Top.kwpreset", stateText ("Top", 0.6f));
              for (int i = 0; i < 30; ++i)
                  fillWithFolders (root.getChildFile ("F" + juce::String (i).paddedLeft ('0', 2)), 10);
          },
          {},
          { "Top.zip" } },
    };
    // The small limit lets a few hundred empty folders stand for a tree too large to walk.
    handler.presetWalkLimits = smallWalk;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto root = presets.getChildFile (row.what);
        root.createDirectory();
        row.make (root);
        p.presetLocationValue = root.getFullPathName();
        p.currentPresetPath.clear();

        const auto menu = handler.createPresetMenu();
        juce::StringArray subMenus;
        const juce::PopupMenu::Item* last = nullptr;
        // Without recursion the iterator visits top-level items only, so `last` ends on the final
        // top-level item and only top-level submenus are collected.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            last = &it.getItem();
            if (last->subMenu != nullptr)
                subMenus.add (last->text);
        }
        EXPECT_EQ (subMenus, row.subMenus);
        ASSERT_NE (last, nullptr);
        EXPECT_EQ (last->text, KwPresetFolder::cutShortText);
        // The cut-short line is shown greyed, for information only.
        EXPECT_FALSE (last->isEnabled);
        juce::StringArray listed;
        for (const auto& path : handler.getPresetFileList())
            listed.add (juce::File (path).getRelativePathFrom (root));
        EXPECT_EQ (listed, row.listed);

        // The arrow reaches the first listed preset, proving the list the arrows use is the same
        // partial list.
        handler.presetArrow (1);
        finishLoad (p);
        handler.releasePresetLoad();
        EXPECT_EQ (p.currentPresetPath, root.getChildFile (row.listed[0]).getFullPathName());
        EXPECT_EQ (p.presetNameValue.toString(), juce::File (row.listed[0]).getFileNameWithoutExtension());
        // Deleting the tree keeps it from being walked under the next row's root inside the same
        // presets folder.
        root.deleteRecursively();
    }
}

// Other files cost the walk only time: a folder of 12,000 of them that sorts before the presets
// hides none of them from the menu or the arrows, and the menu does not say it is cut short.
TEST_F (PresetFiles, PresetsBehindAFolderOfOtherFilesAreListedAndStepped)
{
    // 12,000 plain files in "a", which sorts before "b", must not use up the walk's count, since
    // the presets in "b" are still all listed and stepped. Only the time limit is raised, to ten
    // minutes.
    auto& p = *processor;
    fillWithPlainFiles (presets.getChildFile ("a"), 12000);
    presets.getChildFile ("b").createDirectory();
    const juce::StringArray names { "One", "Three", "Two" };
    for (const auto& name : names)
        writeArchive (presets.getChildFile ("b/" + name + ".zip"), name + ".kwpreset", stateText (name, 0.3f));
    p.presetLocationValue = presets.getFullPathName();
    p.currentPresetPath.clear();
    // The usual count, and a time no machine takes, however slow (a sanitizer build on a busy
    // machine reads the crowded folder in more than the usual 300 ms).
    handler.presetWalkLimits.maxMilliseconds = 10 * 60 * 1000;

    const auto menu = handler.createPresetMenu();
    juce::StringArray texts;
    // With the second argument `true` the iterator also enters submenus, so the texts are the
    // submenu's name followed by its items.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        texts.add (it.getItem().text);
    EXPECT_EQ (texts, juce::StringArray ({ "b", "One", "Three", "Two" }));

    // The arrows reach the presets in name order, One, Three, Two, starting from no current
    // preset.
    for (const auto& name : names)
    {
        handler.presetArrow (1);
        finishLoad (p);
        handler.releasePresetLoad();
        EXPECT_EQ (p.presetNameValue.toString(), name);
    }
}

// Clicking the preset name shows a menu also when the folder holds no preset: two greyed lines
// say so and name the folder. A folder too large to search says that instead.
TEST_F (PresetFiles, AFolderWithoutPresetsSaysSoAndNamesItself)
{
    // A folder holding only an empty sub-folder and plain files gives a menu of greyed lines. A
    // full walk shows the no-preset text and the folder's path; a walk cut short by its limits
    // shows only the cut-short text.
    auto& p = *processor;
    presets.getChildFile ("Empty sub-folder").createDirectory();
    fillWithPlainFiles (presets.getChildFile ("Other files"), 3);
    p.presetLocationValue = presets.getFullPathName();

    struct Row
    {
        const char* what;
        KwPresetFolder::Limits limits;
        juce::StringArray texts;
    };
    const Row rows[] = {
        { "searched whole", {}, { KwMainMenuHandler::noPresetText, presets.getFullPathName() } },
        { "cut short", { 10000, 0 }, { KwPresetFolder::cutShortText } },
    };
    for (const auto& row : rows)
    {
        handler.presetWalkLimits = row.limits;
        const auto menu = handler.createPresetMenu();
        juce::StringArray texts;
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        {
            // Separators are skipped so the expected texts list only the lines a user reads.
            if (it.getItem().isSeparator)
                continue;
            texts.add (it.getItem().text);
            EXPECT_FALSE (it.getItem().isEnabled) << row.what;
        }
        EXPECT_EQ (texts, row.texts) << row.what;
        // No menu lists anything the arrows could reach.
        EXPECT_TRUE (handler.getPresetFileList().isEmpty()) << row.what;
    }
}

// A folder that is not there says so in the menu too; the default one of a fresh install is made
// on that first click, and then it is simply empty.
TEST_F (PresetFiles, AMissingFolderSaysSoAndTheDefaultOneIsMade)
{
    // A missing chosen folder, a relative path and an empty location each give greyed lines naming
    // the problem. The empty location reads "(no folder is set)". The default folder is made on
    // this first click and then reports that it has no preset.
    auto& p = *processor;
    const auto chosen = home.get().getChildFile ("Moved Away");
    const auto defaultFolder = PluginSettingState::getDefaultPresetFolder();
    ASSERT_FALSE (defaultFolder.exists());

    struct Row
    {
        juce::String location;
        juce::StringArray texts;
    };
    const Row rows[] = {
        { chosen.getFullPathName(), { KwMainMenuHandler::folderNotFoundText, chosen.getFullPathName() } },
        { "relative/path", { KwMainMenuHandler::folderNotFoundText, "relative/path" } },
        { {}, { KwMainMenuHandler::folderNotFoundText, "(no folder is set)" } },
        { defaultFolder.getFullPathName(), { KwMainMenuHandler::noPresetText, defaultFolder.getFullPathName() } },
    };
    for (const auto& row : rows)
    {
        p.presetLocationValue = row.location;
        const auto menu = handler.createPresetMenu();
        juce::StringArray texts;
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        {
            texts.add (it.getItem().text);
            EXPECT_FALSE (it.getItem().isEnabled) << row.location;
        }
        EXPECT_EQ (texts, row.texts) << row.location;
    }
    // Building the menu never creates a folder the user chose; only the default folder now exists.
    EXPECT_FALSE (chosen.exists());
    EXPECT_TRUE (defaultFolder.isDirectory());
}
