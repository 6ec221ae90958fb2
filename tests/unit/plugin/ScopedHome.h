#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <unistd.h>
#include <optional>
#include <string>

// Points HOME at a fresh temporary folder for the life of a test, so that settings files and
// default preset folders (resolved through "~") never touch the real home folder.
class ScopedHome
{
public:
    ScopedHome()
        // Test processes run in parallel: the name must be unique across them, not only free now.
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("orvik-home-" + juce::String ((int) ::getpid()) + "-"
                                                    + juce::String::toHexString (juce::Random().nextInt64()),
                                                {}))
    {
        folder.createDirectory();
        if (const char* home = std::getenv ("HOME"))
            previous = std::string (home);
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedHome()
    {
        if (previous.has_value())
            ::setenv ("HOME", previous->c_str(), 1);
        else
            ::unsetenv ("HOME");
        folder.deleteRecursively();
    }

    const juce::File& get() const { return folder; }

private:
    juce::File folder;
    std::optional<std::string> previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedHome)
};
