#include "PluginSettingState.h"

#include "KwFolderMaker.h"
#include "KwXmlGate.h"

#include <cmath>
#include <cstdio>

namespace
{
const char* const presetSubFolder = "Audio/Presets/KW-Plugins/KW-ORVIK2";
const char* const fxUnitPresetSubFolder = "Audio/Presets/KW-Plugins/KW-ORVIK2_FxUnit";

juce::File presetRoot()
{
   #if JUCE_LINUX || JUCE_BSD
    // Linux has no machine-wide folder a user may write to; presets live with the user's data.
    return juce::File ("~/.local/share");
   #else
    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory);
   #endif
}
} // namespace

PluginSettingState::PluginSettingState()
    : fxUnitPresetFolder (getDefaultFxUnitPresetFolder().getFullPathName())
{
    presetNameValue = juce::String ("Preset");
    presetLocationValue = juce::String();
}

PluginSettingState::~PluginSettingState()
{
    folderChooser.close();
}

juce::PropertiesFile::Options PluginSettingState::getSettingFileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "KW-ORVIK2";
    options.filenameSuffix = "ini";
   #if JUCE_LINUX || JUCE_BSD
    // The framework would put the folder straight into the home folder; settings belong in ~/.config.
    options.folderName = ".config/KW-Plugins";
   #else
    options.folderName = "KW-Plugins";
   #endif
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

juce::File PluginSettingState::getSettingFile()
{
    return getSettingFileOptions().getDefaultFile();
}

juce::File PluginSettingState::getDefaultPresetFolder()
{
    return presetRoot().getChildFile (presetSubFolder);
}

juce::File PluginSettingState::getDefaultFxUnitPresetFolder()
{
    return presetRoot().getChildFile (fxUnitPresetSubFolder);
}

bool PluginSettingState::createIfDefaultPresetFolder (const juce::String& location)
{
    if (location.isEmpty() || ! juce::File::isAbsolutePath (location))
        return false;

    const juce::File folder (location);
    if (folder.isDirectory())
        return true;
    if (folder != getDefaultPresetFolder() && folder != getDefaultFxUnitPresetFolder())
        return false;
    return KwFolderMaker::make (folder);
}

PluginSettingState::SaveFolder PluginSettingState::makeSaveFolder (const juce::String& location, const juce::File& fallback)
{
    if (juce::File::isAbsolutePath (location) && KwFolderMaker::make (juce::File (location)))
        return { juce::File (location), {} };
    KwFolderMaker::make (fallback);
    return { fallback, location };
}

juce::String PluginSettingState::unmadeFolderMessage (const juce::String& unmade)
{
    return "The preset folder cannot be made:\n" + unmade + "\nSave in the default folder instead.";
}

float PluginSettingState::clampScale (double scale)
{
    // A text that is not a number reads as 0, and so does "nan", which would pass any clamp.
    if (std::isnan (scale))
        scale = 0.0;
    return (float) juce::jlimit ((double) minScaleFactor, (double) maxScaleFactor, scale);
}

void PluginSettingState::readSettingFile()
{
    // A damaged file must not take down every instance and every scan of the plug-in: it is set
    // aside and the defaults hold. Should it stay in place (another instance may have moved it
    // already, or the folder is read-only), the settings stay unopened for this instance.
    const auto file = getSettingFile();
    auto store = std::make_unique<KwSettingsFile> (file);
    if (store->load() == KwSettingsFile::Outcome::damaged && ! store->setAside() && file.exists())
        return;
    settingsFile = std::move (store);
    auto* settings = settingsFile.get();

    const auto location = settings->getValue ("presetLocation", getDefaultPresetFolder().getFullPathName());
    if (location.isNotEmpty())
        presetLocationValue = location;

    const auto fxUnitLocation = settings->getValue ("presetLocation_fxunit", fxUnitPresetFolder);
    if (fxUnitLocation.isNotEmpty())
        fxUnitPresetFolder = fxUnitLocation;

    openGlOnOff = settings->getBoolValue ("openglonoff", false);
    const int width = settings->getIntValue ("window_width", defaultWindowWidth);
    const int height = settings->getIntValue ("window_height", defaultWindowHeight);
    windowScaleFactor = clampScale (settings->getDoubleValue ("window_scalefactor", 1.0));
    resizeRightCorner = settings->getBoolValue ("resize_rightcorner", true);

    // The pair is taken only when the stored width differs from the current one.
    if (width != windowWidth)
    {
        windowWidth = width;
        windowHeight = height;
    }

    resizeWidthMode = settings->getBoolValue ("resize_widthmode", false);
    popupDispState = settings->getBoolValue ("popupdispstate", false);

    // What this instance takes from the file, defaults included, is no change of its own: a save
    // writes only what it changes later, so it never puts back a key another instance changed.
    storeMembers (*settings);
    settings->markSaved();
}

void PluginSettingState::updateAndSaveSettingFile()
{
    auto* settings = settingsFile.get();
    if (settings == nullptr)
        return;

    storeMembers (*settings);
    settings->saveSoon();
}

void PluginSettingState::finishSettingSaves()
{
    if (settingsFile != nullptr)
        settingsFile->finishSaves();
}

void PluginSettingState::storeMembers (KwSettingsFile& settings) const
{
    settings.setValue ("presetLocation", presetLocationValue.toString());
    settings.setValue ("presetLocation_fxunit", fxUnitPresetFolder);
    settings.setValue ("openglonoff", openGlOnOff);
    settings.setValue ("window_width", windowWidth > 0 ? windowWidth : defaultWindowWidth);
    settings.setValue ("window_height", windowWidth > 0 ? windowHeight : defaultWindowHeight);
    settings.setValue ("window_scalefactor", (double) clampScale (windowScaleFactor));
    settings.setValue ("resize_rightcorner", resizeRightCorner);
    settings.setValue ("resize_widthmode", resizeWidthMode);
    settings.setValue ("popupdispstate", popupDispState);
}

void PluginSettingState::selectPresetFolderLocation()
{
    // A folder text from a hand-edited settings file may be relative; the chooser then starts anywhere.
    const auto location = presetLocationValue.toString();
    const auto start = juce::File::isAbsolutePath (location) ? juce::File (location).getParentDirectory() : juce::File();
    folderChooser.launch ("Select Preset Folder of KW-ORVIK2", start, juce::String(),
                          juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          [this] (const juce::File& chosen) { presetFolderChosen (chosen.getFullPathName()); });
}

void PluginSettingState::presetFolderChosen (const juce::String& fullPath)
{
    if (fullPath.isEmpty())
        return;

    presetLocationValue = fullPath;
    updateAndSaveSettingFile();
}
