#pragma once

#include <juce_core/juce_core.h>

// Hands a folder or a web address to the desktop (xdg-open), which shows it in the user's file
// browser or web browser.
class KwDesktopLauncher
{
public:
    // The target reaches xdg-open as one argument, never through a shell: a folder name with
    // quotes, "$" or back-ticks is a name, not a command. Returns at once; false when the
    // launch could not even start.
    static bool open (const juce::String& target);
};
