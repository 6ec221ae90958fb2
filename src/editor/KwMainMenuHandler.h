#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The preset list behind the preset menu and the previous/next arrows: full paths of the archives
// in the preset folder, read from the disk every time. Entry i is menu id i + 1.
class KwMainMenuHandler
{
public:
    KwMainMenuHandler();
    virtual ~KwMainMenuHandler() = default;

    virtual void menuItemSelected (int /*id*/) {}

    // Sub-folders at any depth first, each as a sub-menu of the top level, then the archives of
    // the folder itself.
    void addFilesToMenu (juce::PopupMenu* menu, juce::String& folder, juce::String& currentFile);

    // The id a step selects, 0 when there is nothing to select.
    int presetSelectArrow (bool next, juce::String& currentFile, juce::String& folder);

    const juce::StringArray& getPresetFileList() const { return presetFileList; }

protected:
    juce::StringArray presetFileList;
    juce::HyperlinkButton webSiteLink, manualLink, bugReportLink;
    const juce::String presetFilePattern { "*.zip" };

private:
    void addArchives (juce::PopupMenu& menu, const juce::File& folder, const juce::String& currentFile,
                      bool includeHidden);
};
