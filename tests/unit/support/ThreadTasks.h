#pragma once

#include <juce_core/juce_core.h>

// This process's threads as the kernel lists them (/proc/self/task), for tests that count the
// threads of a kind or read how often one went to sleep.
namespace kwtest
{
// The task directories of the threads with this name.
juce::Array<juce::File> threadTasksNamed (const juce::String& name);

// How often the thread of that task directory went to sleep of its own accord; -1 if unknown.
long voluntarySwitches (const juce::File& task);
} // namespace kwtest
