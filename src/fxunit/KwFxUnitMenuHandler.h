#pragma once

#include "FxUnitPresetFile.h"
#include "widgets/KwDesktopLauncher.h"
#include "widgets/KwOwnedAlerts.h"
#include "plugin/KwOwnedChooser.h"
#include "plugin/KwPresetFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class VuVOZIR2_FxUnit_MainPanel;

// The unit-preset menu of an effect-unit panel: Save as, every ".kworvx" file of the preset
// folder and its sub-folders, Open Preset Folder and Set Preset Folder. Files are read and
// written through FxUnitPresetFile, so a damaged or foreign file never reaches the unit and a
// save never leaves a half-written preset behind.
class KwFxUnitMenuHandler
{
public:
    static constexpr int saveAsId = 1001;
    static constexpr int openFolderId = 1002;
    static constexpr int setFolderId = 1003;
    static constexpr int firstPresetId = 1004;
    // The disabled item of a preset list cut short; never chosen.
    static constexpr int listCutShortId = 1000;
    // The disabled items of a folder without presets; never chosen.
    static constexpr int noPresetId = 999;

    KwFxUnitMenuHandler (VuVOZIR2_FxUnit_MainPanel& owner, const juce::String& folder);
    virtual ~KwFxUnitMenuHandler();

    // Hands a newly chosen folder on; the panel passes it to the plug-in window.
    virtual void updatePresetFolderPath() {}

    // The menu of the current folder; also refills unitPresetFiles in menu order. The folder is
    // walked within presetWalkLimits; a disabled item says when the walk stopped early.
    juce::PopupMenu buildPresetMenu();
    KwPresetFolder::Limits presetWalkLimits;
    void presetMenuHandler (int result, juce::Component* parent);
    void presetSaveHandler (const int& menuId, juce::Component* parent);
    void presetLoadHandler (const int& index);

    // The save chooser's answer, and the write once any overwrite question is answered.
    void presetSaveFileChosen (const juce::File& chosen, juce::Component* parent);
    juce::Result writePreset (const juce::File& target);
    void presetFolderChosen (const juce::String& path);

    // Takes down the alerts, questions and choosers this menu opened; the unit panel closes them
    // before it goes, so that none outlives the plug-in window.
    void closeOpenWindows();

    // Dialogs, replaceable so that the flows can be exercised without a user at the screen.
    std::function<void (const juce::String& message, juce::Component* parent)> showProblem;
    std::function<void (const juce::String& question, juce::Component* parent, std::function<void (bool)> answer)>
        askToReplace;

    juce::StringArray unitPresetFiles;
    juce::Value unitPresetName;
    juce::String presetExtension { FxUnitPresetFile::extension };
    juce::String presetFolder;
    juce::String lastSaveFolder;
    VuVOZIR2_FxUnit_MainPanel& ownerPanel;
    KwOwnedChooser unitPresetChooser;
    KwOwnedAlerts alerts;
    KwDesktopLauncher desktop;

private:
    void openPresetFolder (juce::Component* parent);
    void chooseFolder();

    JUCE_DECLARE_NON_COPYABLE (KwFxUnitMenuHandler)
};
