// Restores one after another, each carrying thousands of attribute names no earlier text had:
// the cost of a restore must not grow with what earlier texts carried, nor the process. Each
// restore's cost is also given as the CPU time of the whole process (the calling thread reads the
// text, the message thread applies it): on cores shared with other work its wall time stretched
// fourfold between the first restores and the last with the plug-in unchanged. The longest is
// also given less the calling thread's waits for a core.
#include "BareHost.h"

#include <iostream>

namespace barehost
{
namespace
{
// A state of `names` new attributes of `length` characters, unique to `restore`, and a preset
// name that tells which restore was applied last (everything else takes its default). With
// `foreignTag` the outer element is not the plug-in's.
std::string floodText (int restore, int names, int length, bool foreignTag)
{
    std::string text = foreignTag ? "<FOREIGN2" : "<VUVOZIR2";
    text.reserve ((size_t) names * (size_t) (length + 6) + 64);
    text += " presetName=\"flood" + std::to_string (restore) + "\"";
    for (int n = 0; n < names; ++n)
    {
        auto name = "r" + std::to_string (restore) + "n" + std::to_string (n) + "_";
        name.resize ((size_t) length, 'x');
        text += " " + name + "=\"1\"";
    }
    return text + "/>";
}
} // namespace

int nameFlood (const Library& library, const Options& options)
{
    const int restores = (int) options.number ("--restores", 400);
    const int names = (int) options.number ("--names", 4000);
    const int length = (int) options.number ("--name-length", 256);
    const bool foreign = options.has ("--foreign-tag");

    auto* effect = library.create();
    if (effect == nullptr)
        return 1;

    // The wall times less the calling thread's waits for a core.
    std::vector<double> times, cpuTimes, unqueuedTimes;
    double chunkMegabytes = 0.0;
    const double startMegabytes = residentMegabytes();
    double afterFirstTenMegabytes = startMegabytes;
    for (int restore = 0; restore < restores; ++restore)
    {
        const auto chunk = chunkFromText (floodText (restore, names, length, foreign));
        chunkMegabytes = (double) chunk.size() / (1024.0 * 1024.0);
        const auto start = Clock::now();
        const auto cpuStart = processCpuMs();
        const auto queuedStart = threadRunAndQueue().queuedMs;
        setChunk (effect, chunk);
        const auto queuedMs = threadRunAndQueue().queuedMs - queuedStart;
        cpuTimes.push_back (processCpuMs() - cpuStart);
        times.push_back (millisecondsSince (start));
        unqueuedTimes.push_back (times.back() - queuedMs);
        if (restore == 9)
            afterFirstTenMegabytes = residentMegabytes();
    }
    const double endMegabytes = residentMegabytes();

    const auto applied = textFromChunk (getChunk (effect));
    const auto expectedName = foreign ? std::string ("presetName=\"Preset\"")
                                      : "presetName=\"flood" + std::to_string (restores - 1) + "\"";
    const bool nameOk = applied.find (expectedName) != std::string::npos;
    const bool strayNames = applied.find ("n0_xxxx") != std::string::npos;
    close (effect);

    const auto tenAt = [] (const std::vector<double>& all, size_t first)
    { return median (std::vector<double> (all.begin() + (long) first, all.begin() + (long) std::min (all.size(), first + 10))); };
    const auto firstTen = [&tenAt] (const std::vector<double>& all) { return all.empty() ? 0.0 : tenAt (all, 0); };
    const auto lastTen = [&tenAt] (const std::vector<double>& all) { return all.size() < 10 ? 0.0 : tenAt (all, all.size() - 10); };
    const double worst = times.empty() ? 0.0 : *std::max_element (times.begin(), times.end());
    const double worstUnqueued = unqueuedTimes.empty() ? 0.0 : *std::max_element (unqueuedTimes.begin(), unqueuedTimes.end());
    std::cout << "restores " << restores << ", chunk " << chunkMegabytes << " MB, first ten median "
              << firstTen (times) << " ms, last ten median " << lastTen (times) << " ms, worst " << worst
              << " ms (less its waits for a core " << worstUnqueued << " ms), of the process's CPU first ten median " << firstTen (cpuTimes) << " ms, last ten median "
              << lastTen (cpuTimes) << " ms, memory "
              << startMegabytes << " MB at start, " << afterFirstTenMegabytes << " MB after ten, " << endMegabytes
              << " MB at end, applied " << (nameOk ? "yes" : "no") << ", unknown names kept " << (strayNames ? "yes" : "no")
              << "\n";
    return 0;
}
} // namespace barehost
