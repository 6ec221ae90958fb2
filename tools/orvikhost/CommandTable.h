#pragma once

#include "HostCommands.h"

#include <ostream>

// Every command of the host, each with the options it takes: the one list that both runs them
// and prints the usage.
namespace orvikhost
{
struct Command
{
    const char* name;
    // The command's options and what it does, as the usage prints them under its name.
    const char* usage;
    // Windows or X calls from more than one thread: Xlib must be made thread-safe first.
    bool usesXFromThreads;
    int (*run) (const juce::String& pluginPath, const Options& options);
};

// The command of that name, or nullptr.
const Command* findCommand (const juce::String& name);

void printUsage (std::ostream& out);
} // namespace orvikhost
