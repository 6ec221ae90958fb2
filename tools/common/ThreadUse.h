#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// What the scheduler counted for a thread: its run time in nanoseconds (the clock ticks of
// /proc/PID/stat count hundredths of a second, a quarter of a per cent over a few seconds'
// measure) and its voluntary switches, the sleeps it woke from. On a busy machine the kernel also
// takes the processor from a running thread, several times per wake-up, which says nothing of how
// often the thread wakes.
namespace orvikhost
{
struct ThreadUse
{
    std::string name;
    double cpuSeconds = 0.0;
    double wakeUps = 0.0;
};

// taskDirectory: /proc/PID/task/TID.
inline ThreadUse readThreadUse (const std::string& taskDirectory)
{
    ThreadUse use;
    std::getline (std::ifstream (taskDirectory + "/comm"), use.name);
    double nanoseconds = 0.0;
    if (std::ifstream (taskDirectory + "/schedstat") >> nanoseconds)
        use.cpuSeconds = 1.0e-9 * nanoseconds;
    std::ifstream status (taskDirectory + "/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind ("voluntary_ctxt_switches:", 0) == 0)
            use.wakeUps = std::stod (line.substr (line.find (':') + 1));
    return use;
}

// The task directories of a process; pid 0: this one.
inline std::vector<std::string> threadsOf (int pid)
{
    std::vector<std::string> tasks;
    std::error_code error;
    const auto root = pid == 0 ? std::string ("/proc/self/task") : "/proc/" + std::to_string (pid) + "/task";
    for (const auto& entry : std::filesystem::directory_iterator (root, error))
        tasks.push_back (entry.path().string());
    return tasks;
}
} // namespace orvikhost
