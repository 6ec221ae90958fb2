/*
 * Builds and answers the unit-preset menu of an effect-unit panel. The menu lists the preset files
 * found under the preset folder and records their paths in unitPresetFiles in the same order as
 * their item ids. presetMenuHandler turns a chosen id into a save, a load, opening the folder or
 * choosing a new one, so buildPresetMenu must have run for the menu being answered. A save goes
 * from the file chooser to an optional replace question and then to FxUnitPresetFile::write. A
 * load reads and checks the file before the owner panel gets any value. Callbacks that arrive
 * later first check a SafePointer to the owner panel.
 */
#include "KwFxUnitMenuHandler.h"

#include "FxUnitHandler.h"
#include "VuVOZIR2_FxUnit_MainPanel.h"
#include "plugin/KwPresetFolder.h"
#include "plugin/PluginSettingState.h"

namespace
{
bool hasPresetExtension (const juce::File& file)
{
    // Compared ignoring case, so a preset saved as "Bright.KWORVX" is listed like any other.
    return file.getFileExtension().equalsIgnoreCase (FxUnitPresetFile::extension);
}

// Shared by the folder opener and the save flow when there is no usable folder to start from.
const char* const folderNotFound = "Preset folder not found";
} // namespace

KwFxUnitMenuHandler::KwFxUnitMenuHandler (VuVOZIR2_FxUnit_MainPanel& owner, const juce::String& folder)
    : presetFolder (folder), ownerPanel (owner)
{
    // The default problem dialog is a warning with a single OK button, tied to the given
    // component. It is held by alerts, so closeOpenWindows can take it down.
    showProblem = [this] (const juce::String& message, juce::Component* parent)
    {
        alerts.show (juce::MessageBoxOptions()
                         .withIconType (juce::MessageBoxIconType::WarningIcon)
                         .withMessage (message)
                         .withButton ("OK")
                         .withAssociatedComponent (parent));
    };
    // The answer is true only for a result of 1, which this code takes as the Replace button. Any
    // other result counts as no.
    askToReplace = [this] (const juce::String& question, juce::Component* parent, std::function<void (bool)> answer)
    {
        alerts.show (juce::MessageBoxOptions()
                         .withIconType (juce::MessageBoxIconType::WarningIcon)
                         .withMessage (question)
                         .withButton ("Replace")
                         .withButton ("Cancel")
                         .withAssociatedComponent (parent),
                     [answer = std::move (answer)] (int result) { answer (result == 1); });
    };
}

KwFxUnitMenuHandler::~KwFxUnitMenuHandler()
{
    // The lambdas above and the chooser callbacks capture this, so whatever they opened is closed
    // before the members go.
    closeOpenWindows();
}

void KwFxUnitMenuHandler::closeOpenWindows()
{
    alerts.closeAll();
    unitPresetChooser.close();
}

juce::PopupMenu KwFxUnitMenuHandler::buildPresetMenu()
{
    juce::PopupMenu menu;
    menu.addItem (saveAsId, "Save as...");
    menu.addSeparator();
    // Cleared before refilling, so that for every listed preset its item id minus firstPresetId is
    // its index here.
    unitPresetFiles.clear();
    int nextId = firstPresetId;

    // A relative path is not resolved against anything. It becomes an empty File, and findPresets
    // decides what that lists.
    const juce::File root (juce::File::isAbsolutePath (presetFolder) ? juce::File (presetFolder) : juce::File());
    // Counts the walk against presetWalkLimits. isSpent later tells whether the listing was cut
    // short.
    KwPresetFolder::Budget budget (presetWalkLimits);
    // Nested folders appear side by side, each with the presets directly inside it.
    const auto listings = KwPresetFolder::findPresets (
        root, [] (const juce::String& name) { return hasPresetExtension (juce::File::createFileWithoutCheckingPath (name)); },
        budget);
    // Ids and paths advance together. With submenus listed first, the first file of the first
    // submenu gets 1004 and index 0, and the next file gets 1005 and index 1.
    const auto addPresets = [this, &nextId] (juce::PopupMenu& to, const juce::Array<juce::File>& files)
    {
        for (const auto& file : files)
        {
            to.addItem (nextId++, file.getFileNameWithoutExtension());
            unitPresetFiles.add (file.getFullPathName());
        }
    };
    // Listing 0 is taken as the folder itself. Every later listing becomes a submenu named after
    // its folder and is placed ahead of the top-level presets.
    for (int i = 1; i < listings.size(); ++i)
    {
        juce::PopupMenu subMenu;
        addPresets (subMenu, listings.getReference (i).presets);
        menu.addSubMenu (listings.getReference (i).folder.getFileName(), subMenu);
    }
    if (! listings.isEmpty())
        addPresets (menu, listings.getReference (0).presets);
    // A cut-short note takes the place of the empty-folder lines, so a partial walk never claims
    // that nothing was found. All of these items are disabled.
    if (budget.isSpent())
        menu.addItem (listCutShortId, KwPresetFolder::cutShortText, false);
    else if (unitPresetFiles.isEmpty())
        for (const auto& line : KwPresetFolder::nothingListedLines (presetFolder))
            menu.addItem (noPresetId, line, false);

    menu.addSeparator();
    menu.addItem (openFolderId, "Open Preset Folder");
    menu.addItem (setFolderId, "Set Preset Folder");
    return menu;
}

// A dismissed menu (0), the disabled ids 999 and 1000, and ids beyond the listed files fall
// through and do nothing. Result 1006 loads unitPresetFiles[2].
void KwFxUnitMenuHandler::presetMenuHandler (int result, juce::Component* parent)
{
    if (result == saveAsId)
        presetSaveHandler (saveAsId, parent);
    else if (result == openFolderId)
        openPresetFolder (parent);
    else if (result == setFolderId)
        chooseFolder();
    else if (result >= firstPresetId && result - firstPresetId < unitPresetFiles.size())
        presetLoadHandler (result - firstPresetId);
}

void KwFxUnitMenuHandler::openPresetFolder (juce::Component* parent)
{
    const juce::File folder (juce::File::isAbsolutePath (presetFolder) ? juce::File (presetFolder) : juce::File());
    // A false result means the folder could not be provided, so the user is told and nothing is
    // opened.
    if (! PluginSettingState::createIfDefaultPresetFolder (presetFolder))
    {
        showProblem (folderNotFound, parent);
        return;
    }
    // The answer comes later, when the opener has given up; the menu's parent may be gone by then.
    juce::Component::SafePointer<juce::Component> where (parent);
    // Copied into the callback by value, so the failure message names the folder as it was when
    // the request was made.
    const auto target = folder.getFullPathName();
    desktop.open (target, [this, where, target] (KwDesktopLauncher::Failure why)
                  { showProblem (KwDesktopLauncher::failureMessage (target, why), where.getComponent()); });
}

void KwFxUnitMenuHandler::chooseFolder()
{
    // Starts one level up from the current folder: "/a/b/presets" starts in "/a/b". A start that
    // is not absolute becomes an empty File.
    const auto start = presetFolder.upToLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
    juce::Component::SafePointer<juce::Component> owner (&ownerPanel);
    unitPresetChooser.tieWindow = KwWindowTie::makerFor (ownerPanel);
    unitPresetChooser.launch ("Select Preset Folder", juce::File::isAbsolutePath (start) ? juce::File (start) : juce::File(), "",
                              juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                              [this, owner] (const juce::File& chosen)
                              {
                                  // The panel may have gone while the chooser was open. Its answer
                                  // is then dropped.
                                  if (owner != nullptr)
                                      presetFolderChosen (chosen.getFullPathName());
                              });
}

void KwFxUnitMenuHandler::presetFolderChosen (const juce::String& path)
{
    // An empty path is ignored, and the folder stays as it was.
    if (path.isEmpty())
        return;
    presetFolder = path;
    // Virtual. The unit panel's override passes the new folder to the plug-in window.
    updatePresetFolderPath();
}

void KwFxUnitMenuHandler::presetSaveHandler (const int&, juce::Component* parent)
{
    // The folder of the last successful save wins over the preset folder, so repeated saves reopen
    // where the user last saved.
    const auto start = lastSaveFolder.isNotEmpty() ? lastSaveFolder : presetFolder;
    if (start.isEmpty())
    {
        showProblem (folderNotFound, parent);
        return;
    }
    const auto where = PluginSettingState::makeSaveFolder (start, PluginSettingState::getDefaultFxUnitPresetFolder());
    // The name offered is the last preset's, else the unit's type.
    const int type = ownerPanel.getPresetValues().fxIndex;
    // With no earlier preset name, a unit of type 3 offers that type's menu text. Type 0 or below
    // offers "Unit Preset".
    const auto name = unitPresetName.toString().isNotEmpty() ? unitPresetName.toString()
                      : type > 0                             ? juce::String (FxUnitHandler::menuText (type))
                                                             : juce::String ("Unit Preset");
    // The chooser's own overwrite warning would ask about the name as typed, not the file that
    // is written once the extension is added, so the question is asked afterwards instead.
    juce::Component::SafePointer<juce::Component> owner (&ownerPanel);
    unitPresetChooser.tieWindow = KwWindowTie::makerFor (ownerPanel);
    // The filter becomes "*.kworvx", built from presetExtension.
    unitPresetChooser.launch ("save preset as...", KwPresetFolder::saveChooserStart (where.folder, name),
                              "*" + presetExtension,
                              juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                              [this, owner, parent] (const juce::File& chosen)
                              {
                                  // An empty File means nothing was chosen, so the chooser's close
                                  // is not treated as a save.
                                  if (owner != nullptr && chosen != juce::File())
                                      presetSaveFileChosen (chosen, parent);
                              });
    // Said over the chooser, which opens where it does because of it.
    if (where.unmade.isNotEmpty())
        showProblem (PluginSettingState::unmadeFolderMessage (where.unmade), parent);
}

void KwFxUnitMenuHandler::presetSaveFileChosen (const juce::File& chosen, juce::Component* parent)
{
    const auto target = FxUnitPresetFile::withPresetExtension (chosen);
    // The check is made on the name after the extension is added. Choosing "Drums" fails here only
    // if "Drums.kworvx" is a folder.
    if (target.isDirectory())
    {
        showProblem ("\"" + target.getFileName() + "\" is a folder. The preset was not saved.", parent);
        return;
    }
    // A read-only preset is not replaced, so there is nothing to ask: the write says why.
    if (! target.existsAsFile() || KwPresetFolder::isWriteProtected (target))
    {
        writePreset (target);
        return;
    }
    // The question is answered later. By then the panel may be gone, so the write checks for it
    // first.
    juce::Component::SafePointer<juce::Component> owner (&ownerPanel);
    askToReplace ("\"" + target.getFileName() + "\" already exists.\nDo you want to replace it?", parent,
                  [this, owner, target] (bool replace)
                  {
                      if (owner != nullptr && replace)
                          writePreset (target);
                  });
}

juce::Result KwFxUnitMenuHandler::writePreset (const juce::File& target)
{
    auto values = ownerPanel.getPresetValues();
    // The stored name is the file's base name, not the text typed into the chooser: "Warm.txt" is
    // saved as "Warm.txt.kworvx" with the name "Warm.txt".
    values.presetName = target.getFileNameWithoutExtension();
    const auto result = FxUnitPresetFile::write (target, values);
    if (result.failed())
    {
        showProblem ("The preset was not saved. " + result.getErrorMessage(), &ownerPanel);
        return result;
    }
    // Only a successful write moves the next save's start folder and the remembered preset name. A
    // failed save leaves both as they were.
    lastSaveFolder = target.getParentDirectory().getFullPathName();
    unitPresetName = values.presetName;
    return result;
}

void KwFxUnitMenuHandler::presetLoadHandler (const int& index)
{
    // Guards against an index that no longer matches the last built menu.
    if (index < 0 || index >= unitPresetFiles.size())
        return;
    FxUnitPresetFile::Values values;
    // On failure, values stays default-constructed and the panel is not touched. The user sees
    // only the reader's message.
    const auto result = FxUnitPresetFile::read (juce::File (unitPresetFiles[index]), values);
    if (result.failed())
    {
        showProblem (result.getErrorMessage(), &ownerPanel);
        return;
    }
    ownerPanel.applyPresetValues (values);
    // Remembered so that the next save offers this preset's name.
    unitPresetName = values.presetName;
}
