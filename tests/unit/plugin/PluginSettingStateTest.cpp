/*
 * Tests the plug-in's settings state: where its settings file and default preset folders lie, how
 * each key is read and bounded, and how a save merges only this instance's changed keys over the
 * file as it now stands. ScopedHome swaps in a fresh home folder for each test. The helpers read
 * and write the file through a PropertiesFile built from the state's own options, so they see the
 * same location and format. Saves may complete later, so each test calls finishSettingSaves before
 * looking at the file. Later tests count file opens with inotify, make the folder read-only to
 * check that the file is replaced whole, and race two threads that make the default preset folder.
 */
#include "ScopedHome.h"
#include "plugin/KwPresetArchive.h"
#include "plugin/PluginProcessor.h"
#include "plugin/PluginSettingState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Settings = std::vector<std::pair<juce::String, juce::String>>;

// The path is built from the scoped home folder, so a test compares it with what the state derives
// itself.
juce::File settingFile (const ScopedHome& home)
{
    return home.get().getChildFile (".config/KW-Plugins/KW-ORVIK2.ini");
}

void writeSettings (const Settings& settings)
{
    // The file is loaded before the values are set, so keys already in it stay unless overwritten.
    juce::PropertiesFile file (PluginSettingState::getSettingFileOptions());
    for (const auto& [key, value] : settings)
        file.setValue (key, value);
    // A fatal assertion in a helper ends only the helper; the calling test carries on.
    ASSERT_TRUE (file.save());
}

juce::StringPairArray readSettings()
{
    juce::PropertiesFile file (PluginSettingState::getSettingFileOptions());
    return file.getAllProperties();
}

// Builds the state on its own and reads the file once, without a processor.
std::unique_ptr<PluginSettingState> readState()
{
    auto state = std::make_unique<PluginSettingState>();
    state->readSettingFile();
    return state;
}
} // namespace

TEST (PluginSettingState, LivesInTheUsersConfigFolder)
{
    ScopedHome home;
    EXPECT_EQ (PluginSettingState::getSettingFile(), settingFile (home));
    EXPECT_EQ (PluginSettingState::getDefaultPresetFolder(),
               home.get().getChildFile (".local/share/Audio/Presets/KW-Plugins/KW-ORVIK2"));
    EXPECT_EQ (PluginSettingState::getDefaultFxUnitPresetFolder(),
               home.get().getChildFile (".local/share/Audio/Presets/KW-Plugins/KW-ORVIK2_FxUnit"));
}

// Constructing the processor alone creates neither the settings file nor the preset folders.
TEST (PluginSettingState, NoFileGivesDefaultsAndWritesNothing)
{
    ScopedHome home;
    Vuvozir2AudioProcessor processor;
    EXPECT_EQ (processor.presetLocationValue.toString(), PluginSettingState::getDefaultPresetFolder().getFullPathName());
    EXPECT_EQ (processor.fxUnitPresetFolder, PluginSettingState::getDefaultFxUnitPresetFolder().getFullPathName());
    EXPECT_EQ (processor.windowWidth, 838);
    EXPECT_EQ (processor.windowHeight, 497);
    EXPECT_EQ (processor.windowScaleFactor, 1.0f);
    EXPECT_TRUE (processor.resizeRightCorner);
    EXPECT_FALSE (processor.resizeWidthMode);
    EXPECT_FALSE (processor.popupDispState);
    EXPECT_FALSE (processor.openGlOnOff);
    EXPECT_EQ (processor.presetNameValue.toString(), "Preset");
    EXPECT_FALSE (settingFile (home).exists());
    EXPECT_FALSE (PluginSettingState::getDefaultPresetFolder().exists()) << "folders are neither tested nor created";
}

// Constructing the processor reads the file, so values written beforehand appear in its fields.
TEST (PluginSettingState, ConstructionReadsTheFile)
{
    ScopedHome home;
    writeSettings ({ { "window_scalefactor", "2.5" }, { "popupdispstate", "1" } });
    Vuvozir2AudioProcessor processor;
    EXPECT_EQ (processor.windowScaleFactor, 2.5f);
    EXPECT_TRUE (processor.popupDispState);
}

TEST (PluginSettingState, ReadsEachKeyByItsRule)
{
    struct Case
    {
        const char* name;
        Settings file;
        std::function<void (const PluginSettingState&)> check;
    };

    const auto defaultFxFolder = [] { return PluginSettingState::getDefaultFxUnitPresetFolder().getFullPathName(); };
    // The scale is bounded to [0.4, 8], and "abc" and "nan" end at the lower bound. The height is
    // taken only when the width differs from 838: 838 with 600 keeps 838 x 497. An empty preset
    // folder stays empty, while an empty unit folder falls back to the default.
    const Case cases[] = {
        { "scale above 8", { { "window_scalefactor", "12" } }, [] (auto& s) { EXPECT_EQ (s.windowScaleFactor, 8.0f); } },
        { "scale below 0.4", { { "window_scalefactor", "0.1" } }, [] (auto& s) { EXPECT_EQ (s.windowScaleFactor, 0.4f); } },
        { "scale not a number", { { "window_scalefactor", "abc" } }, [] (auto& s) { EXPECT_EQ (s.windowScaleFactor, 0.4f); } },
        { "scale nan", { { "window_scalefactor", "nan" } }, [] (auto& s) { EXPECT_EQ (s.windowScaleFactor, 0.4f); } },
        { "scale inside", { { "window_scalefactor", "1.75" } }, [] (auto& s) { EXPECT_EQ (s.windowScaleFactor, 1.75f); } },
        { "same width keeps the pair", { { "window_width", "838" }, { "window_height", "600" } },
          [] (auto& s) { EXPECT_EQ (s.windowWidth, 838); EXPECT_EQ (s.windowHeight, 497); } },
        { "new width takes the pair", { { "window_width", "1000" }, { "window_height", "600" } },
          [] (auto& s) { EXPECT_EQ (s.windowWidth, 1000); EXPECT_EQ (s.windowHeight, 600); } },
        { "empty preset folder", { { "presetLocation", "" } }, [] (auto& s) { EXPECT_EQ (s.presetLocationValue.toString(), ""); } },
        { "chosen preset folder", { { "presetLocation", "/srv/presets" } },
          [] (auto& s) { EXPECT_EQ (s.presetLocationValue.toString(), "/srv/presets"); } },
        { "empty unit folder", { { "presetLocation_fxunit", "" } },
          [defaultFxFolder] (auto& s) { EXPECT_EQ (s.fxUnitPresetFolder, defaultFxFolder()); } },
        { "chosen unit folder", { { "presetLocation_fxunit", "/srv/units" } },
          [] (auto& s) { EXPECT_EQ (s.fxUnitPresetFolder, "/srv/units"); } },
        { "flags", { { "openglonoff", "1" }, { "resize_rightcorner", "0" }, { "resize_widthmode", "2" }, { "popupdispstate", "yes" } },
          [] (auto& s)
          {
              EXPECT_TRUE (s.openGlOnOff);
              EXPECT_FALSE (s.resizeRightCorner);
              EXPECT_TRUE (s.resizeWidthMode);
              // Of the flags, "1" and "2" read true and "0" reads false; "yes", which is no
              // number, reads false.
              EXPECT_FALSE (s.popupDispState);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case gets its own home folder, so no file carries over between cases.
        ScopedHome home;
        writeSettings (c.file);
        c.check (*readState());
    }
}

TEST (PluginSettingState, FirstSaveWithoutAFileWritesEveryKey)
{
    ScopedHome home;
    auto state = readState();
    state->updateAndSaveSettingFile();
    // Waits for the pending save to finish, so the file is checked after it is written.
    state->finishSettingSaves();
    EXPECT_FALSE (settingFile (home).exists()) << "nothing changed, nothing written";

    state->popupDispState = true;
    // Without a file, every key counts as new, so this first real save writes all nine.
    state->updateAndSaveSettingFile();
    state->finishSettingSaves();
    const auto saved = readSettings();
    const std::pair<const char*, juce::String> expected[] = {
        { "presetLocation", PluginSettingState::getDefaultPresetFolder().getFullPathName() },
        { "presetLocation_fxunit", PluginSettingState::getDefaultFxUnitPresetFolder().getFullPathName() },
        { "openglonoff", "0" },
        { "window_width", "838" },
        { "window_height", "497" },
        { "window_scalefactor", "1.0" },
        { "resize_rightcorner", "1" },
        { "resize_widthmode", "0" },
        { "popupdispstate", "1" },
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ (saved[key], value) << key;
    // Only these nine keys are written.
    EXPECT_EQ (saved.size(), 9);
}

TEST (PluginSettingState, ASaveWritesOnlyTheKeysThisInstanceChangedOverTheFileAsItIs)
{
    ScopedHome home;
    // The state reads 838 x 497 from this pair, but the 600 in the file stays, because the state
    // changed nothing.
    writeSettings ({ { "someone_elses_key", "kept" }, { "window_width", "838" }, { "window_height", "600" } });
    auto state = readState();
    state->updateAndSaveSettingFile();
    state->finishSettingSaves();
    EXPECT_EQ (readSettings().size(), 3) << "defaults filled in are no change";

    // Another instance, or the user, changed the file since this one read it.
    writeSettings ({ { "someone_elses_key", "changed" }, { "resize_widthmode", "1" } });
    // This change is the only one, so the save writes only popupdispstate. The window keys survive
    // because writeSettings loaded the file before rewriting it.
    state->popupDispState = true;
    state->updateAndSaveSettingFile();
    state->finishSettingSaves();
    const auto saved = readSettings();
    const std::pair<const char*, juce::String> expected[] = {
        { "someone_elses_key", "changed" }, { "window_width", "838" },  { "window_height", "600" },
        { "resize_widthmode", "1" },        { "popupdispstate", "1" },
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ (saved[key], value) << key;
    EXPECT_EQ (saved.size(), 5);
    // The state does not read the file again after a save.
    EXPECT_FALSE (state->resizeWidthMode) << "the instance keeps its own copy";
}

TEST (PluginSettingState, ChosenFolderIsStoredAndSavedAtOnce)
{
    ScopedHome home;
    auto state = readState();
    // An empty choice counts as cancelled.
    state->presetFolderChosen ({});
    EXPECT_FALSE (settingFile (home).exists()) << "a cancelled choice writes nothing";

    // Choosing a folder saves it without a call to updateAndSaveSettingFile.
    state->presetFolderChosen ("/srv/my presets");

    state->finishSettingSaves();
    EXPECT_EQ (state->presetLocationValue.toString(), "/srv/my presets");
    EXPECT_EQ (readSettings()["presetLocation"], "/srv/my presets");
}

TEST (PluginSettingState, InstancesKeepTheirOwnCopy)
{
    ScopedHome home;
    auto first = readState();
    auto second = readState();

    // Only the first instance changes anything; the second keeps what it read.
    first->popupDispState = true;
    first->windowScaleFactor = 2.0f;
    first->updateAndSaveSettingFile();
    first->finishSettingSaves();
    EXPECT_EQ (readSettings()["popupdispstate"], "1");
    EXPECT_FALSE (second->popupDispState);

    // A save of the other instance puts back none of the keys it did not change.
    second->updateAndSaveSettingFile();
    second->finishSettingSaves();
    EXPECT_EQ (readSettings()["popupdispstate"], "1");
    EXPECT_EQ (readSettings()["window_scalefactor"], "2.0");
    // resize_rightcorner was never written, so a fresh read gives its default.
    EXPECT_TRUE (readState()->resizeRightCorner);
}

TEST (PluginSettingState, TheFileIsOpenedOnceAndOnlyToRead)
{
    // The keys come from the one text that passed the checks: a second open would read whatever
    // the path holds by then, unchecked.
    ScopedHome home;
    writeSettings ({ { "window_width", "1000" }, { "window_height", "600" } });

    // The watch is non-blocking, so the read loop below stops once the queue is empty instead of
    // waiting.
    const int watch = inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE (watch, 0);
    // Watching the folder with IN_OPEN reports every open of a file in it, with that file's name
    // in the event.
    ASSERT_GE (inotify_add_watch (watch, settingFile (home).getParentDirectory().getFullPathName().toRawUTF8(), IN_OPEN), 0);

    auto state = readState();
    EXPECT_EQ (state->windowWidth, 1000);

    int opens = 0;
    // The buffer is aligned so that events can be cast to inotify_event in place.
    alignas (inotify_event) char buffer[4096];
    // Each event is its header followed by len name bytes, so p steps by both to reach the next
    // event.
    for (ssize_t got; (got = ::read (watch, buffer, sizeof (buffer))) > 0;)
        for (char* p = buffer; p < buffer + got; p += sizeof (inotify_event) + reinterpret_cast<inotify_event*> (p)->len)
            if (auto* event = reinterpret_cast<inotify_event*> (p); event->len > 0
                                                                       && juce::String (event->name) == settingFile (home).getFileName())
                ++opens;
    ::close (watch);
    // writeSettings opened the file before the watch existed, so the one open counted is
    // readState's.
    EXPECT_EQ (opens, 1);
}

TEST (PluginSettingState, TextsAreSavedAsTextsAndTheFileReplacedWhole)
{
    ScopedHome home;
    auto state = readState();
    // A folder may bear a name that reads as XML; stored as markup it would be parsed on every save.
    state->presetLocationValue = juce::String ("/srv/<a b=\"1\"/>");
    // Both texts must come back as plain text, not as parsed child elements.
    state->fxUnitPresetFolder = "<a b=\"1\"/>";
    state->updateAndSaveSettingFile();
    state->finishSettingSaves();

    // Every value element has no child elements, so the markup-like folders were stored as text.
    const auto saved = juce::parseXML (settingFile (home));
    ASSERT_NE (saved, nullptr);
    for (auto* value : saved->getChildIterator())
        EXPECT_EQ (value->getNumChildElements(), 0) << value->getStringAttribute ("name");
    EXPECT_EQ (readState()->fxUnitPresetFolder, "<a b=\"1\"/>");
    EXPECT_EQ (readState()->presetLocationValue.toString(), "/srv/<a b=\"1\"/>");

    // The successor is written whole beside the file before it replaces it: a folder that takes no
    // new file keeps the old one as it was, and no stray copy is left.
    const auto before = settingFile (home).loadFileAsString();
    const auto folder = settingFile (home).getParentDirectory();
    // The folder is made read-only (0500), so no new file can be made beside the settings file.
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0500), 0);
    state->windowScaleFactor = 3.0f;
    state->updateAndSaveSettingFile();
    state->finishSettingSaves();
    ::chmod (folder.getFullPathName().toRawUTF8(), 0700);
    // Root ignores permission bits and can replace the file, so the unchanged content is checked
    // only for other users.
    if (::geteuid() != 0)
    {
        EXPECT_EQ (settingFile (home).loadFileAsString(), before);
    }
    // One visible file means no temporary copy was left behind.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    // Hidden beside it only the lock file every save takes, made by the first save.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2);
    // This is the lock file counted by the check above.
    EXPECT_TRUE (KwSettingsFile::lockFileOf (settingFile (home)).existsAsFile());

    // Once it can be written, the change still counts as unsaved and goes out with the next save.
    state->updateAndSaveSettingFile();
    state->finishSettingSaves();
    EXPECT_EQ (readSettings()["window_scalefactor"], "3.0");
}

// Two first instances of a fresh install make the same preset folder at once: one was told "The
// preset folder cannot be made" for a folder that was there a moment later, and its preset was
// not saved.
TEST (PluginSettingState, InstancesMakingThePresetFolderAtOnceBothHaveIt)
{
    // Each maker is run by two threads at once in a fresh home; every run must report success.
    struct Maker
    {
        const char* what;
        // Makes the default preset folder as instance `which` does; true when it may save there.
        std::function<bool (int which)> make;
    };
    const std::vector<Maker> makers {
        { "the menu's folder", [] (int) {
              // Returns true when the default folder can be saved into, whether this call made it
              // or the other thread did.
              return PluginSettingState::createIfDefaultPresetFolder (PluginSettingState::getDefaultPresetFolder().getFullPathName());
          } },
        { "a save chooser's folder", [] (int) {
              const auto folder = PluginSettingState::getDefaultPresetFolder();
              // Passes only if the default folder was chosen, not the fallback, and nothing was
              // reported as unmade.
              const auto where = PluginSettingState::makeSaveFolder (folder.getFullPathName(), juce::File ("/nowhere/fallback"));
              return where.folder == folder && where.unmade.isEmpty();
          } },
        { "a preset saved into it", [] (int which) {
              const auto folder = PluginSettingState::getDefaultPresetFolder();
              // Each instance gets its own preset name, so the two writes never race for the same
              // file.
              const auto name = "Preset " + juce::String (which);
              const KwPresetArchive::Target target { folder.getChildFile (name + KwPresetArchive::entryExtension),
                                                     folder.getChildFile (name + KwPresetArchive::archiveExtension) };
              return KwPresetArchive::write (juce::XmlElement ("VUVOZIR2"), target).wasOk();
          } },
    };
    // 20 fresh homes per maker give 20 chances for the two threads to overlap while the folder
    // does not yet exist.
    constexpr int pairs = 20;
    for (const auto& maker : makers)
    {
        int saved = 0;
        for (int pair = 0; pair < pairs; ++pair)
        {
            ScopedHome home;
            // Both threads spin until both have arrived, then call make almost together.
            std::atomic<int> ready { 0 };
            // Each thread writes only its own slot, and the slots are read after the joins.
            bool made[2] = {};
            std::vector<std::thread> instances;
            for (int which = 0; which < 2; ++which)
                instances.emplace_back ([&, which] {
                    // As close together as the machine lets them.
                    ready.fetch_add (1);
                    while (ready.load() < 2)
                        std::this_thread::yield();
                    made[which] = maker.make (which);
                });
            for (auto& instance : instances)
                instance.join();
            saved += (made[0] ? 1 : 0) + (made[1] ? 1 : 0);
        }
        // Each of the 40 attempts, two per pair, must be able to save.
        EXPECT_EQ (saved, 2 * pairs) << maker.what;
    }
}
