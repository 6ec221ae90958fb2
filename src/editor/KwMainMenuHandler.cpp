#include "KwMainMenuHandler.h"

#include "KwCornerResizeRules.h"
#include "KwDesignSize.h"
#include "plugin/KwPresetFolder.h"
#include "widgets/KwMenuWatch.h"
#include "plugin/KwStateChunk.h"
#include "plugin/PluginProcessor.h"

namespace
{
// Paths come from settings files, host states and drops: a relative one names no file here.
std::optional<juce::File> absoluteFile (const juce::String& path)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return std::nullopt;
    return juce::File (path);
}

// The extension as the file system spells it, dot included; preset archives end in ".zip"
// exactly, so "Preset.ZIP" is not one.
juce::String extensionOf (const juce::String& path)
{
    const auto name = path.fromLastOccurrenceOf ("/", false, false);
    return name.containsChar ('.') ? name.fromLastOccurrenceOf (".", true, false) : juce::String();
}
} // namespace

class KwMainMenuHandler::LoadReleaseTimer : public juce::Timer
{
public:
    explicit LoadReleaseTimer (KwMainMenuHandler& o) : owner (o) {}
    void timerCallback() override { owner.releasePresetLoad(); }

private:
    KwMainMenuHandler& owner;
};

KwMainMenuHandler::KwMainMenuHandler (Vuvozir2AudioProcessor& processor)
    : pluginProcessor (processor),
      webSiteLink ("KW-Plugins", juce::URL ("https://kw-plugins.example/")),
      manualLink ("Manual", juce::URL ("https://kw-plugins.example/kw-orvik2/manual")),
      bugReportLink ("Bug Report", juce::URL ("https://kw-plugins.example/support")),
      loadReleaseTimer (std::make_unique<LoadReleaseTimer> (*this))
{
}

KwMainMenuHandler::~KwMainMenuHandler()
{
    loadReleaseTimer->stopTimer();
    // A chooser still open must not answer into a handler that is gone.
    closeOpenWindows();
}

void KwMainMenuHandler::closeOpenWindows()
{
    alerts.closeAll();
    saveChooser.close();
    // The folder chooser answers into the processor, but it is a window of this one: it goes
    // with the window that opened it rather than stay on the screen with nothing behind it.
    pluginProcessor.folderChooser.close();
    pluginProcessor.folderChooser.tieWindow = nullptr;
}

//==============================================================================
void KwMainMenuHandler::addArchives (juce::PopupMenu& menu, const juce::Array<juce::File>& archives,
                                     const juce::String& currentFile)
{
    bool ticked = false;
    for (const auto& file : archives)
    {
        const bool isCurrent = ! ticked && file.getFullPathName().equalsIgnoreCase (currentFile);
        ticked = ticked || isCurrent;
        menu.addItem (presetFileList.size() + 1, file.getFileNameWithoutExtension(), true, isCurrent);
        presetFileList.add (file.getFullPathName());
    }
}

void KwMainMenuHandler::addFilesToMenu (juce::PopupMenu* menu, juce::String& folder, juce::String& currentFile)
{
    const auto root = absoluteFile (folder);
    if (menu == nullptr)
        return;
    if (! root.has_value() || ! root->isDirectory())
    {
        for (const auto& line : KwPresetFolder::nothingListedLines (folder))
            menu->addItem (noPresetId, line, false);
        return;
    }

    // The pattern is matched as the file system spells names, so "Preset.ZIP" is not listed.
    KwPresetFolder::Budget budget (presetWalkLimits);
    const auto listings = KwPresetFolder::findPresets (
        *root, [this] (const juce::String& name) { return name.matchesWildcard (presetFilePattern, false); }, budget);

    for (int i = 1; i < listings.size(); ++i)
    {
        juce::PopupMenu subMenu;
        addArchives (subMenu, listings.getReference (i).presets, currentFile);
        menu->addSubMenu (listings.getReference (i).folder.getFileName(), subMenu, true);
    }
    if (! listings.isEmpty())
        addArchives (*menu, listings.getReference (0).presets, currentFile);

    if (budget.isSpent())
    {
        menu->addSeparator();
        menu->addItem (listCutShortId, KwPresetFolder::cutShortText, false);
    }
    else if (presetFileList.isEmpty())
    {
        // A menu without items would not open at all.
        for (const auto& line : KwPresetFolder::nothingListedLines (folder))
            menu->addItem (noPresetId, line, false);
    }
}

int KwMainMenuHandler::presetSelectArrow (bool next, juce::String& currentFile, juce::String& folder)
{
    presetFileList.clear();
    juce::PopupMenu discarded;
    addFilesToMenu (&discarded, folder, currentFile);

    const int n = presetFileList.size();
    if (currentFile.isEmpty())
        return next ? 1 : n;
    if (n == 0)
        return 0;

    const int d = presetFileList.indexOf (currentFile, false);
    if (d < 0)
        return 1;

    if (next)
        return d < n - 1 ? d + 2 : 1;
    return d > 0 ? d : n;
}

//==============================================================================
juce::PopupMenu KwMainMenuHandler::createPluginMenu()
{
    juce::PopupMenu menu;
    menu.addItem (copyId, "Copy Preset to Clipboard");
    menu.addItem (pasteId, "Paste From Clipboard");
    menu.addSeparator();
    menu.addItem (initializeId, "Initialize All Param Values");
    menu.addSeparator();
    menu.addItem (popupDisplayId, "Popup Param Value Display", true, pluginProcessor.popupDispState);
    menu.addSeparator();
    menu.addItem (setPresetFolderId, "Set Preset Folder Location");
    menu.addItem (openPresetFolderId, "Open Preset Folder");
    menu.addSeparator();
    menu.addItem (cornerResizerId, "Use Corner Resizer", true, pluginProcessor.resizeRightCorner);

    juce::PopupMenu sizes;
    const auto screen = getScreenArea();
    for (int step = 0; step < numResizeSteps; ++step)
        if (KwCornerResizeRules::offersStep (step, screen))
            sizes.addItem (firstResizeId + step,
                           juce::String (juce::roundToInt (100.0f * KwCornerResizeRules::scaleOfStep (step))) + "%");
    menu.addSubMenu ("Resize", sizes, true);

    menu.addSeparator();
    menu.addItem (resetWindowSizeId, "Reset Window Size");
    menu.addSeparator();
    menu.addItem (visitWebSiteId, "Visit KW-Plugins");
    menu.addItem (manualPageId, "Go to Manual Page");
    menu.addItem (bugReportId, "Bug Report");
    menu.addSeparator();
    menu.addItem (aboutId, "About");
    return menu;
}

juce::PopupMenu KwMainMenuHandler::createPresetMenu()
{
    presetFileList.clear();
    juce::PopupMenu menu;
    auto folder = pluginProcessor.presetLocationValue.toString();
    auto current = pluginProcessor.currentPresetPath;
    // A fresh install has no folder yet: its menu says the folder is empty, not that it is lost.
    PluginSettingState::createIfDefaultPresetFolder (folder);
    addFilesToMenu (&menu, folder, current);
    return menu;
}

void KwMainMenuHandler::showMenu (juce::PopupMenu menu, juce::Button* button, int maxColumns)
{
    auto* parent = getMenuParent();
    // Sized as the content is drawn, which keeps the design's ratio inside whatever size the host
    // gives the window: the window's own width would size them for a host's wide, short window.
    const float width = (float) getContentWidth();
    auto options = juce::PopupMenu::Options()
                       .withMinimumWidth ((int) (0.2f * width))
                       .withStandardItemHeight ((int) (0.024f * width))
                       .withMaximumNumColumns (maxColumns);
    // Inside the window a menu would open behind a window opened over it (an alert, a chooser):
    // then it opens as a window of its own, in front of them.
    if (parent != nullptr && ! KwWindowTie::isAnyOpenOver (*parent))
        options = options.withParentComponent (parent);
    if (button != nullptr)
        options = options.withTargetComponent (button);

    juce::WeakReference<KwMainMenuHandler> handler (this);
    menu.showMenuAsync (options, [handler] (int result) {
        if (handler != nullptr && result > 0)
            handler->menuItemSelected (result);
    });
    if (parent != nullptr)
        KwMenuWatch::menuOpenedFrom (*parent);
}

void KwMainMenuHandler::openPluginMenu (juce::Button* button)
{
    // A short menu of its own: one column, never split.
    showMenu (createPluginMenu(), button, 1);
    if (button != nullptr)
        button->setState (juce::Button::buttonNormal);
}

void KwMainMenuHandler::openPresetMenu (juce::Button* button)
{
    if (pluginProcessor.presetLocationValue.toString().isNotEmpty())
        showMenu (createPresetMenu(), button, 8);

    if (button != nullptr)
        button->setState (juce::Button::buttonNormal);
    if (auto* parent = getMenuParent())
        parent->repaint();
}

void KwMainMenuHandler::presetArrow (int direction)
{
    if (presetLoadBusy)
        return;

    const bool next = direction != 0;
    auto current = pluginProcessor.currentPresetPath;
    auto folder = pluginProcessor.presetLocationValue.toString();
    int id = presetSelectArrow (next, current, folder);
    const int n = presetFileList.size();
    if (id <= 0 || id > n)
        return;

    // A file that does not load would hold the arrows beside it for good: the step goes on to
    // the next file in its direction, once round the list at most.
    presetLoadBusy = true;
    loadReleaseTimer->stopTimer();
    for (int tried = 0; tried < n && ! loadIfPresetFile (presetFileList[id - 1]); ++tried)
        id = next ? id % n + 1 : (id > 1 ? id - 1 : n);
    startLoadRelease (loadReleaseDelayMs);
}

//==============================================================================
void KwMainMenuHandler::menuItemSelected (int id)
{
    switch (id)
    {
        case saveId: savePreset (0); return;
        case saveAsId: savePreset (1); return;
        case initializeId: initializeAllParameters(); return;
        case setPresetFolderId: launchFolderChooser(); return;
        case openPresetFolderId: openPresetFolder(); return;
        case visitWebSiteId: openWithDesktop (webSiteLink.getURL().toString (false)); return;
        case manualPageId: openWithDesktop (manualLink.getURL().toString (false)); return;
        case bugReportId: openWithDesktop (bugReportLink.getURL().toString (false)); return;
        case aboutId: showAboutWindow(); return;
        case resetWindowSizeId: resetWindowSize(); return;
        case copyId: copyState(); return;
        case pasteId: pasteState(); return;

        case cornerResizerId:
            pluginProcessor.resizeRightCorner = ! pluginProcessor.resizeRightCorner;
            pluginProcessor.updateAndSaveSettingFile();
            applyResizeRules();
            return;

        case popupDisplayId:
            pluginProcessor.popupDispState = ! pluginProcessor.popupDispState;
            pluginProcessor.updateAndSaveSettingFile();
            setPopupState (pluginProcessor.popupDispState);
            return;

        default: break;
    }

    if (id >= firstResizeId && id < firstResizeId + numResizeSteps)
        resizeWindow (id - firstResizeId);
    else if (id >= 1 && (id < firstPluginMenuId || id > lastPluginMenuId))
        choosePreset (id);
}

//==============================================================================
void KwMainMenuHandler::choosePreset (int id)
{
    if (presetLoadBusy)
        return;

    const auto path = juce::isPositiveAndNotGreaterThan (id, presetFileList.size()) ? presetFileList[id - 1]
                                                                                      : juce::String();
    presetLoadBusy = true;
    loadReleaseTimer->stopTimer();
    // A preset the user picked by name that does not load is said to be so, as a unit
    // preset is; the arrows, which pick no file by name, step past it instead.
    if (path.isNotEmpty() && ! loadIfPresetFile (path))
        reportUnreadablePreset (path);
    startLoadRelease (loadReleaseDelayMs);
}

void KwMainMenuHandler::reportUnreadablePreset (const juce::String& path)
{
    const auto file = absoluteFile (path);
    const auto name = file.has_value() ? file->getFileName() : path;
    if (file.has_value() && file->existsAsFile())
        showAlert ("The preset file \"" + name + "\" cannot be read.");
    else
        showAlert ("The preset file \"" + name + "\" no longer exists.");
}

bool KwMainMenuHandler::isInterestedInPresetDrop (const juce::StringArray& files)
{
    return ! files.isEmpty() && extensionOf (files[0]) == ".zip";
}

void KwMainMenuHandler::presetFilesDropped (const juce::StringArray& files)
{
    if (presetLoadBusy || ! isInterestedInPresetDrop (files))
        return;

    loadGuarded (files[0]);
}

void KwMainMenuHandler::loadGuarded (const juce::String& path)
{
    presetLoadBusy = true;
    loadReleaseTimer->stopTimer();
    loadIfPresetFile (path);
    startLoadRelease (loadReleaseDelayMs);
}

bool KwMainMenuHandler::loadIfPresetFile (const juce::String& path)
{
    const auto file = absoluteFile (path);
    return file.has_value() && file->existsAsFile() && loadPresetWithFile (*file);
}

void KwMainMenuHandler::startLoadRelease (int delayMs)
{
    loadReleaseTimer->startTimer (delayMs);
}

void KwMainMenuHandler::releasePresetLoad()
{
    loadReleaseTimer->stopTimer();
    if (pluginProcessor.isStatePending())
        startLoadRelease (loadReleasePollMs);
    else
        presetLoadBusy = false;
}

bool KwMainMenuHandler::loadPresetWithFile (const juce::File& archive)
{
    // Only a real preset becomes the current one: a later Save would otherwise overwrite
    // whatever archive happened to be chosen or dropped.
    auto state = KwPresetArchive::read (archive);
    if (state == nullptr || ! state->hasTagName (pluginProcessor.stateTag))
        return false;

    // A load is one step of the undo history, whenever its values arrive.
    pluginProcessor.beginUserEdit();
    pluginProcessor.queueStateLoad (std::move (state), archive.getFullPathName());
    return true;
}

//==============================================================================
bool KwMainMenuHandler::hasCurrentPresetFile() const
{
    const auto current = absoluteFile (pluginProcessor.currentPresetPath);
    return current.has_value() && current->existsAsFile();
}

void KwMainMenuHandler::savePreset (const int& mode)
{
    if (mode == 0)
    {
        if (const auto current = absoluteFile (pluginProcessor.currentPresetPath))
        {
            writePreset (KwPresetArchive::forCurrentPreset (*current), false);
            return;
        }
    }

    const auto start = pluginProcessor.lastSaveFolder.isNotEmpty() ? pluginProcessor.lastSaveFolder
                                                                 : pluginProcessor.presetLocationValue.toString();
    if (start.isEmpty())
    {
        launchSaveChooser ({});
        return;
    }
    const auto where = PluginSettingState::makeSaveFolder (start, PluginSettingState::getDefaultPresetFolder());
    launchSaveChooser (where.folder);
    // Said over the chooser, which opens where it does because of it.
    if (where.unmade.isNotEmpty())
        showAlert (PluginSettingState::unmadeFolderMessage (where.unmade));
}

void KwMainMenuHandler::saveAsChosen (const juce::File& chosen)
{
    if (chosen == juce::File())
        return;

    const auto target = KwPresetArchive::forChosenFile (chosen);
    if (! target.has_value())
        return;

    // The question is about the archive that will be replaced, whatever name was typed; a
    // read-only one is not replaced, so there is nothing to ask.
    if (target->archive.exists() && ! KwPresetFolder::isWriteProtected (target->archive))
    {
        juce::WeakReference<KwMainMenuHandler> handler (this);
        askToOverwrite (target->archive, [handler, t = *target] (bool overwrite) {
            if (handler != nullptr && overwrite)
                handler->writePreset (t, true);
        });
        return;
    }

    writePreset (*target, true);
}

void KwMainMenuHandler::writePreset (const KwPresetArchive::Target& target, bool isSaveAs)
{
    // The file carries the name and path it is saved under; the window takes them on only
    // once the archive is safely on the disk.
    auto state = pluginProcessor.getXmlStateForSaveingPreset();
    state.setAttribute ("presetName", target.presetName());
    state.setAttribute ("lastPresetFolder", target.archive.getFullPathName());

    const auto result = KwPresetArchive::write (state, target);
    if (result.failed())
    {
        showAlert ("The preset was not saved.\n" + result.getErrorMessage());
        return;
    }

    pluginProcessor.presetNameValue = target.presetName();
    pluginProcessor.currentPresetPath = target.archive.getFullPathName();
    if (isSaveAs)
        pluginProcessor.lastSaveFolder = target.entry.getParentDirectory().getFullPathName();
}

//==============================================================================
void KwMainMenuHandler::initializeAllParameters()
{
    pluginProcessor.beginUserEdit();
    {
        const juce::ScopedLock lock (pluginProcessor.valueTreeLock);
        for (int i = 0; i < pluginProcessor.paramIdsByIndex.size(); ++i)
            pluginProcessor.setValueToValueTree (i, pluginProcessor.paramProfile.paramDefaults[i]);
    }

    pluginProcessor.setPresetAsEdit ("init*", {});
}

void KwMainMenuHandler::copyState()
{
    juce::XmlElement state (pluginProcessor.stateTag);
    pluginProcessor.saveStateToXML (state);
    copyTextToClipboard (state.toString());
}

void KwMainMenuHandler::pasteState()
{
    // Clipboard text is anyone's: only a complete state is queued, so anything else neither
    // changes the state nor dips the output.
    auto state = KwStateChunk::parseStateText (getTextFromClipboard());
    if (state != nullptr && state->hasTagName (pluginProcessor.stateTag))
    {
        pluginProcessor.beginUserEdit();
        pluginProcessor.queueStateLoad (std::move (state));
    }

    startLoadRelease (loadReleaseDelayMs);
}

void KwMainMenuHandler::openPresetFolder()
{
    const auto location = pluginProcessor.presetLocationValue.toString();
    const auto folder = absoluteFile (location);
    if (PluginSettingState::createIfDefaultPresetFolder (location) && folder.has_value())
        openWithDesktop (folder->getFullPathName());
    else
        // The folder is named, so that a path mistyped in a settings file can be seen for one.
        showAlert (juce::String (folderNotFoundText) + "\n" + KwPresetFolder::shownAs (location));
}

void KwMainMenuHandler::resizeWindow (int step)
{
    const float scale = KwCornerResizeRules::scaleOfStep (step);
    const auto size = KwCornerResizeRules::sizeAtScale (scale);
    setWindowSize (size.getWidth(), size.getHeight());

    if (scale != pluginProcessor.windowScaleFactor)
    {
        pluginProcessor.windowScaleFactor = scale;
        pluginProcessor.updateAndSaveSettingFile();
    }
}

void KwMainMenuHandler::resetWindowSize()
{
    const float widthFactor = pluginProcessor.resizeWidthMode ? 1.5f : 1.0f;
    setWindowSize ((int) ((float) kw::design::width * widthFactor), kw::design::height);
}

//==============================================================================
void KwMainMenuHandler::copyTextToClipboard (const juce::String& text)
{
    juce::SystemClipboard::copyTextToClipboard (text);
}

juce::String KwMainMenuHandler::getTextFromClipboard()
{
    return juce::SystemClipboard::getTextFromClipboard();
}

void KwMainMenuHandler::showAlert (const juce::String& message)
{
    alerts.show (juce::MessageBoxOptions()
                     .withIconType (juce::MessageBoxIconType::NoIcon)
                     .withMessage (message)
                     .withButton (TRANS ("OK"))
                     .withAssociatedComponent (getMenuParent()));
}

void KwMainMenuHandler::askToOverwrite (const juce::File& target, std::function<void (bool)> answer)
{
    alerts.show (juce::MessageBoxOptions()
                     .withIconType (juce::MessageBoxIconType::WarningIcon)
                     .withTitle ("Overwrite?")
                     .withMessage ("\"" + target.getFileName() + "\" already exists.\nDo you want to replace it?")
                     .withButton ("Overwrite")
                     .withButton ("Cancel")
                     .withAssociatedComponent (getMenuParent()),
                 [answer = std::move (answer)] (int result) { answer (result != 0); });
}

void KwMainMenuHandler::launchSaveChooser (const juce::File& startFolder)
{
    // No overwrite warning from the chooser: it would ask about the typed name, while the file
    // written is the archive; saveAsChosen asks about that one.
    // The current preset's name is offered, without its modified marker.
    const auto start = KwPresetFolder::saveChooserStart (startFolder,
                                                         pluginProcessor.presetNameValue.toString().trimCharactersAtEnd ("*"));
    if (auto* parent = getMenuParent())
        saveChooser.tieWindow = KwWindowTie::makerFor (*parent);
    saveChooser.launch ("save preset as...", start, "*.kwpreset; *.zip",
                        juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                        [this] (const juce::File& chosen) { saveAsChosen (chosen); });
}

void KwMainMenuHandler::launchFolderChooser()
{
    // The processor owns the chooser, but it is a window of this one.
    if (auto* parent = getMenuParent())
        pluginProcessor.folderChooser.tieWindow = KwWindowTie::makerFor (*parent);
    pluginProcessor.selectPresetFolderLocation();
}

void KwMainMenuHandler::openWithDesktop (const juce::String& target)
{
    juce::WeakReference<KwMainMenuHandler> handler (this);
    desktop.open (target, [handler, target] (KwDesktopLauncher::Failure why) {
        if (auto* h = handler.get())
            h->showAlert (KwDesktopLauncher::failureMessage (target, why));
    });
}
