#pragma once

#include <juce_core/juce_core.h>

namespace orvikhost
{
// The command line after the program's name: the command, the plug-in's path, then options
// ("--flag" or "--flag VALUE", some repeatable).
struct Options
{
    juce::StringArray args;

    bool has (const juce::String& flag) const { return args.contains (flag); }

    juce::String get (const juce::String& flag, const juce::String& fallback = {}) const
    {
        const int i = args.indexOf (flag);
        return (i >= 0 && i + 1 < args.size()) ? args[i + 1] : fallback;
    }

    juce::StringArray getAll (const juce::String& flag) const
    {
        juce::StringArray values;
        for (int i = 0; i + 1 < args.size(); ++i)
            if (args[i] == flag)
                values.add (args[i + 1]);
        return values;
    }
};
} // namespace orvikhost
