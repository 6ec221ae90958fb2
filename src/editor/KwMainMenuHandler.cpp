#include "KwMainMenuHandler.h"

namespace
{
void sortByPathIgnoringCase (juce::Array<juce::File>& files)
{
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
    });
}

bool isInsideHiddenFolder (const juce::File& folder, const juce::File& root)
{
    for (auto f = folder; f != root && f.isAChildOf (root); f = f.getParentDirectory())
        if (f.getFileName().startsWithChar ('.'))
            return true;
    return false;
}
} // namespace

KwMainMenuHandler::KwMainMenuHandler()
    : webSiteLink ("KW-Plugins", juce::URL ("https://kw-plugins.example/")),
      manualLink ("Manual", juce::URL ("https://kw-plugins.example/kw-orvik2/manual")),
      bugReportLink ("Bug Report", juce::URL ("https://kw-plugins.example/support"))
{
}

void KwMainMenuHandler::addArchives (juce::PopupMenu& menu, const juce::File& folder, const juce::String& currentFile,
                                     bool includeHidden)
{
    auto files = folder.findChildFiles (juce::File::findFiles | (includeHidden ? 0 : juce::File::ignoreHiddenFiles),
                                        false, presetFilePattern);
    sortByPathIgnoringCase (files);

    bool ticked = false;
    for (const auto& file : files)
    {
        const bool isCurrent = ! ticked && file.getFullPathName().equalsIgnoreCase (currentFile);
        ticked = ticked || isCurrent;
        menu.addItem (presetFileList.size() + 1, file.getFileNameWithoutExtension(), true, isCurrent);
        presetFileList.add (file.getFullPathName());
    }
}

void KwMainMenuHandler::addFilesToMenu (juce::PopupMenu* menu, juce::String& folder, juce::String& currentFile)
{
    const juce::File root (folder);
    if (menu == nullptr || ! juce::File::isAbsolutePath (folder) || ! root.isDirectory())
        return;

    // Hidden folders and everything below them stay out; hidden archives inside a listed
    // sub-folder are listed, as they always were.
    auto subFolders = root.findChildFiles (juce::File::findDirectories, true);
    subFolders.removeIf ([&root] (const juce::File& f) { return isInsideHiddenFolder (f, root); });
    sortByPathIgnoringCase (subFolders);

    for (const auto& sub : subFolders)
    {
        juce::PopupMenu subMenu;
        addArchives (subMenu, sub, currentFile, true);
        menu->addSubMenu (sub.getFileName(), subMenu, true);
    }

    addArchives (*menu, root, currentFile, false);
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
