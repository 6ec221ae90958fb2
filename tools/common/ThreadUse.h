#pragma once

#include <juce_core/juce_core.h>

// What the scheduler counted for a thread: its run time in nanoseconds (the clock ticks of
// /proc/PID/stat count hundredths of a second, a quarter of a per cent over a few seconds'
// measure) and its voluntary switches, the times it slept and was woken.
namespace orvikhost
{
struct ThreadUse
{
    juce::String name;
    double cpuSeconds = 0.0;
    double wakeUps = 0.0;
};

// taskDirectory: /proc/PID/task/TID.
inline ThreadUse readThreadUse (const juce::File& taskDirectory)
{
    ThreadUse use;
    use.name = taskDirectory.getChildFile ("comm").loadFileAsString().trim();
    use.cpuSeconds = 1.0e-9 * taskDirectory.getChildFile ("schedstat").loadFileAsString()
                                  .upToFirstOccurrenceOf (" ", false, false).getDoubleValue();
    for (const auto& line : juce::StringArray::fromLines (taskDirectory.getChildFile ("status").loadFileAsString()))
        if (line.startsWith ("voluntary_ctxt_switches:"))
            use.wakeUps = line.fromFirstOccurrenceOf (":", false, false).trim().getDoubleValue();
    return use;
}

// pid 0: this process.
inline juce::Array<juce::File> threadsOf (int pid)
{
    return juce::File (pid == 0 ? juce::String ("/proc/self/task") : "/proc/" + juce::String (pid) + "/task")
        .findChildFiles (juce::File::findDirectories, false);
}
} // namespace orvikhost
