#pragma once

#include "widgets/KwOwnedAlerts.h"
#include "plugin/KwOwnedChooser.h"
#include "widgets/KwDesktopLauncher.h"
#include "plugin/KwPresetArchive.h"
#include "plugin/KwPresetFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class Vuvozir2AudioProcessor;

// Everything behind the plug-in menu, the preset menu, the preset arrows, Save and Save As and
// preset drops. The plug-in window derives from it and supplies the few things only a window
// can do (its size, resize rules, value pop-ups and About overlay) by overriding the window
// hooks; the system's own services (clipboard, alerts, choosers, the desktop) are hooks too, so
// that everything here runs without a window or an X server. Message thread only.
//
// The preset list: full paths of the archives in the preset folder, read from the disk every
// time. Entry i is menu id i + 1.
class KwMainMenuHandler
{
public:
    enum MenuIds
    {
        saveId = 100000001,
        saveAsId = 100000002,
        initializeId = 100000003,
        setPresetFolderId = 100000006,
        openPresetFolderId = 100000007,
        visitWebSiteId = 100000008,
        manualPageId = 100000009,
        bugReportId = 100000010,
        aboutId = 100000013,
        resetWindowSizeId = 100000014,
        copyId = 100000015,
        pasteId = 100000016,
        cornerResizerId = 100000018,
        firstResizeId = 100000019,
        numResizeSteps = 16,
        popupDisplayId = 100000035,
        firstPluginMenuId = saveId,
        lastPluginMenuId = popupDisplayId,
        // The disabled item of a preset list cut short; never chosen.
        listCutShortId = firstPluginMenuId - 1,
        // The disabled items of a folder without presets; never chosen.
        noPresetId = firstPluginMenuId - 2,
    };

    // The first of the disabled items of a preset folder that holds no preset; the second names
    // the folder.
    static constexpr const char* noPresetText = KwPresetFolder::noPresetText;
    static constexpr const char* folderNotFoundText = KwPresetFolder::folderNotFoundText;

    static constexpr int loadReleaseDelayMs = 200;
    static constexpr int loadReleasePollMs = 60;

    explicit KwMainMenuHandler (Vuvozir2AudioProcessor& processor);
    virtual ~KwMainMenuHandler();

    // The dispatcher of every menu result: plug-in menu ids, the Save call-out's ids and the
    // preset menu's ids (small positive numbers).
    virtual void menuItemSelected (int id);

    // The sub-folders at any depth that hold an archive first, each as a sub-menu of the top
    // level, then the archives of the folder itself; within presetWalkLimits, and a disabled last
    // item when the walk stopped early. A folder that holds no preset gives two disabled items
    // that say so and name it.
    void addFilesToMenu (juce::PopupMenu* menu, juce::String& folder, juce::String& currentFile);

    KwPresetFolder::Limits presetWalkLimits;

    // The id a step selects, 0 when there is nothing to select.
    int presetSelectArrow (bool next, juce::String& currentFile, juce::String& folder);

    const juce::StringArray& getPresetFileList() const { return presetFileList; }

    // The menus as they are shown; their results go to menuItemSelected.
    juce::PopupMenu createPluginMenu();
    juce::PopupMenu createPresetMenu();

    void openPluginMenu (juce::Button* button);
    void openPresetMenu (juce::Button* button);
    // 1 steps to the next preset, 0 to the previous one.
    void presetArrow (int direction);
    // Whether the current preset has an archive on the disk that Save would overwrite.
    bool hasCurrentPresetFile() const;
    // 0 = Save (Save As when no preset file is current), anything else = Save As.
    void savePreset (const int& mode);
    // The Save As chooser's answer; an empty file is a cancel.
    void saveAsChosen (const juce::File& chosen);
    // Queues the archive's state in the processor. False, with nothing changed and no fade,
    // when the file is no preset.
    bool loadPresetWithFile (const juce::File& archive);

    // File drops on the window: only a ".zip" (exactly) counts.
    static bool isInterestedInPresetDrop (const juce::StringArray& files);
    void presetFilesDropped (const juce::StringArray& files);

    // While a chosen or dropped preset loads, further choices, steps and drops are ignored.
    bool isPresetLoadBusy() const { return presetLoadBusy; }
    // The load-release timer's tick: releases the guard once the processor has applied the load.
    void releasePresetLoad();

    // Takes down what the menus opened and the window must not leave behind when it closes:
    // alerts, the overwrite question, the Save As chooser and the preset-folder chooser.
    void closeOpenWindows();
    const KwOwnedAlerts& getOpenAlerts() const noexcept { return alerts; }

protected:
    // Window hooks.
    virtual juce::Component* getMenuParent() { return nullptr; }
    // The width the window's content is drawn at, which the menus are sized for.
    virtual int getContentWidth() { return getMenuParent() != nullptr ? getMenuParent()->getWidth() : 0; }
    virtual void setWindowSize (int /*width*/, int /*height*/) {}
    // The usable area of the screen the window is on; empty when unknown.
    virtual juce::Rectangle<int> getScreenArea() { return {}; }
    virtual void applyResizeRules() {}
    virtual void setPopupState (bool /*on*/) {}
    virtual void showAboutWindow() {}

    // System hooks.
    virtual void copyTextToClipboard (const juce::String& text);
    virtual juce::String getTextFromClipboard();
    virtual void showAlert (const juce::String& message);
    virtual void askToOverwrite (const juce::File& target, std::function<void (bool overwrite)> answer);
    virtual void launchSaveChooser (const juce::File& startFolder);
    virtual void launchFolderChooser();
    // Shows a folder or a web page through the desktop; says so when it cannot.
    virtual void openWithDesktop (const juce::String& target);

    Vuvozir2AudioProcessor& pluginProcessor;
    juce::StringArray presetFileList;
    juce::HyperlinkButton webSiteLink, manualLink, bugReportLink;
    const juce::String presetFilePattern { "*.zip" };
    bool presetLoadBusy = false;
    KwOwnedChooser saveChooser;
    KwOwnedAlerts alerts;
    KwDesktopLauncher desktop;

private:
    class LoadReleaseTimer;

    void addArchives (juce::PopupMenu& menu, const juce::Array<juce::File>& archives, const juce::String& currentFile);
    void choosePreset (int id);
    void reportUnreadablePreset (const juce::String& path);
    void loadGuarded (const juce::String& path);
    bool loadIfPresetFile (const juce::String& path);
    void startLoadRelease (int delayMs);
    void initializeAllParameters();
    void copyState();
    void pasteState();
    void openPresetFolder();
    void resizeWindow (int step);
    void resetWindowSize();
    void writePreset (const KwPresetArchive::Target& target, bool isSaveAs);
    void showMenu (juce::PopupMenu menu, juce::Button* button, int maxColumns);

    std::unique_ptr<LoadReleaseTimer> loadReleaseTimer;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KwMainMenuHandler)
    JUCE_DECLARE_NON_COPYABLE (KwMainMenuHandler)
};
