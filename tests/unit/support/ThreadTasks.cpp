/*
 * Reads procfs: each directory under /proc/self/task is one thread, with its name in comm and its
 * counters in status.
 */
#include "ThreadTasks.h"

namespace kwtest
{
juce::Array<juce::File> threadTasksNamed (const juce::String& name)
{
    juce::Array<juce::File> tasks;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*",
                                                            juce::File::findDirectories))
        if (entry.getFile().getChildFile ("comm").loadFileAsString().trim() == name)
            tasks.add (entry.getFile());
    return tasks;
}

long voluntarySwitches (const juce::File& task)
{
    // The "voluntary" prefix cannot match the nonvoluntary_ctxt_switches line; with no matching
    // line, the result is -1.
    for (const auto& line : juce::StringArray::fromLines (task.getChildFile ("status").loadFileAsString()))
        if (line.startsWith ("voluntary_ctxt_switches:"))
            return (long) line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
    return -1;
}
} // namespace kwtest
