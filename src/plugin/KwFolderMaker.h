#pragma once

#include <juce_core/juce_core.h>

// Makes the folders the plug-in writes into (the settings file's, the preset folders), with any
// folder above them that is missing. In a fresh install the first instances make the same folders
// at once, in one process or several: the framework's createDirectory fails on a level that
// another maker made between its look and its mkdir, and the folder that is there a moment later
// was reported as one that cannot be made. A level that is there, whoever made it, is what counts.
// Any thread but the audio thread.
class KwFolderMaker
{
public:
    // True when `folder` names a folder now, made here or not.
    static bool make (const juce::File& folder);
};
