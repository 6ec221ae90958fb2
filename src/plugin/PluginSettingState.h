#pragma once

#include "KwOwnedChooser.h"
#include "KwSettingsFile.h"
#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

// The per-user settings file shared by every instance (preset folders, window size and
// scale, display flags), plus the preset identity of the current state and the start-up flag.
class PluginSettingState
{
public:
    static constexpr float minScaleFactor = 0.4f;
    static constexpr float maxScaleFactor = 8.0f;

    PluginSettingState();
    virtual ~PluginSettingState();

    // Storage options of the settings file; the file lies where the framework puts user
    // settings, under "KW-Plugins" (on Linux in ~/.config).
    static juce::PropertiesFile::Options getSettingFileOptions();
    static juce::File getSettingFile();

    // Factory folders of whole-state and effect-unit presets.
    static juce::File getDefaultPresetFolder();
    static juce::File getDefaultFxUnitPresetFolder();
    // A fresh install has neither default folder: one comes into being the first time a save or
    // "Open Preset Folder" needs it, so the first preset lands where the menus look. A folder the
    // user chose and then removed is made again only to save into (see makeSaveFolder). True when
    // `location` names a folder now.
    static bool createIfDefaultPresetFolder (const juce::String& location);

    // The folder a save chooser opens in for the preset folder at `location` (not empty): the
    // folder itself, made with the folders above it when it is missing, as the default folder is;
    // a chooser started in a missing folder would open its parent and offer the folder's name as
    // the preset's. One that cannot be made, or a path that names no folder here, gives
    // `fallback`, made likewise, and is named in `unmade` for the user to be told.
    struct SaveFolder
    {
        juce::File folder;
        juce::String unmade;
    };
    static SaveFolder makeSaveFolder (const juce::String& location, const juce::File& fallback);
    // What the user is told of a folder makeSaveFolder could not make.
    static juce::String unmadeFolderMessage (const juce::String& unmade);

    // Reads the settings file once and takes every key into its member; keys the file lacks
    // keep their defaults and nothing is written. A file that is no settings text is renamed with
    // the suffix ".damaged" and every key keeps its default; one that cannot be read now stays as
    // it is, every key keeping its default, and saves merge over it once it reads again.
    void readSettingFile();
    // Takes every key from its member and saves what this instance changed, on the settings
    // file's own thread (see KwSettingsFile::saveSoon).
    void updateAndSaveSettingFile();
    // Waits until the saves asked for are written.
    void finishSettingSaves();
    // Lets the user pick the folder of whole-state presets; a cancelled choice changes nothing.
    void selectPresetFolderLocation();
    // The chooser's answer: an empty path is a cancel.
    void presetFolderChosen (const juce::String& fullPath);

    // The settings file's keys, read from the one text that passed the checks (see KwSettingsFile);
    // empty until the settings are read, and for good when a damaged file could not be set aside.
    std::unique_ptr<KwSettingsFile> settingsFile;
    bool openGlOnOff = false;
    juce::String currentPresetPath;
    juce::String lastSaveFolder;
    juce::Value presetNameValue;
    juce::Value presetLocationValue;
    juce::String fxUnitPresetFolder;
    const int defaultWindowWidth = 838;
    const int defaultWindowHeight = 497;
    int windowWidth = defaultWindowWidth;
    int windowHeight = defaultWindowHeight;
    float windowScaleFactor = 1.0f;
    bool resizeRightCorner = true;
    bool resizeWidthMode = false;
    juce::String stateTag { "VUVOZIR2" };
    // Read by whichever thread restores a state, closed on the message thread.
    std::atomic<bool> initialRestore { true };
    bool popupDispState = false;
    KwOwnedChooser folderChooser;

    bool playHeadPassed = false;

private:
    static float clampScale (double scale);
    // Every key from its member.
    void storeMembers (KwSettingsFile& settings) const;

    JUCE_DECLARE_NON_COPYABLE (PluginSettingState)
};
