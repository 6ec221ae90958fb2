// Live playback in the block patterns real hosts send, with the master unit's type automated
// every half second on the audio thread: steady blocks; a device period split into bursts of
// blocks handed over back to back; a pre-roll of blocks back to back as playback starts; a host
// that falls behind once and catches up back to back. Meanwhile the host's GUI thread, in whose
// idle calls the plug-in's message thread runs while the window is open, stalls for a while.
//
// Each group of blocks handed over together must be processed within the audio it holds. What a
// busy core does to any call (the time the thread stood ready to run while others ran, from the
// kernel's schedstat) is left out: the command prints the longest process call's own time (its
// work and its waits), how many blocks missed their deadline by their calls' own time, and how
// long the audio thread slept inside a call at most (neither working nor ready to run). Beside
// it, a thread of the host's on the same cores sleeps a millisecond again and again, measured
// the same way: how late the machine wakes a thread from a millisecond's sleep during the run (a
// virtual machine whose host runs other work wakes it milliseconds late now and then), which
// tells a sleep of the plug-in's that was woken late from one that waited too long.
#include "BareHost.h"
#include "HostWindow.h"

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

namespace barehost
{
namespace
{
struct Pattern
{
    int burst = 1;      // blocks a period holds, handed over back to back
    int preroll = 0;    // blocks handed over back to back before the clock starts
    int hiccupMs = 0;   // the host falls this far behind once, then catches up back to back
    double hiccupAt = 1.1;
};

bool parsePattern (const std::string& text, Pattern& pattern)
{
    const auto colon = text.find (':');
    const auto name = text.substr (0, colon);
    const auto value = colon == std::string::npos ? 0 : std::atoi (text.c_str() + colon + 1);
    if (name == "steady")
        return true;
    if (name == "burst" && value > 0)
        pattern.burst = value;
    else if (name == "preroll" && value > 0)
        pattern.preroll = value;
    else if (name == "hiccup" && value > 0)
        pattern.hiccupMs = value;
    else
        return false;
    return true;
}

// The calling thread's time spent ready to run while others ran, in ms.
double readyWaitMs()
{
    std::ifstream stat ("/proc/thread-self/schedstat");
    long long running = 0, waiting = 0;
    stat >> running >> waiting;
    return (double) waiting / 1.0e6;
}

double threadCpuMs()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
}

long long sleeps()
{
    rusage use {};
    getrusage (RUSAGE_THREAD, &use);
    return use.ru_nvcsw;
}

// How long the calling thread sleeps, in ms, when it asks for a millisecond: its wall time less
// what it ran and what it stood ready to run.
double asleepForAMillisecond()
{
    timespec until {};
    clock_gettime (CLOCK_MONOTONIC, &until);
    until.tv_nsec += 1000000;
    if (until.tv_nsec >= 1000000000L)
    {
        until.tv_sec += 1;
        until.tv_nsec -= 1000000000L;
    }
    const auto readyBefore = readyWaitMs();
    const auto cpuBefore = threadCpuMs();
    const auto start = Clock::now();
    while (clock_nanosleep (CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR)
    {
    }
    const double ms = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
    return ms - (threadCpuMs() - cpuBefore) - (readyWaitMs() - readyBefore);
}

struct Figures
{
    double longestMs = 0;    // wall time
    double longestOwnMs = 0; // without the time the thread stood ready to run
    int late = 0;
    double worstLateMs = 0;
    int blocks = 0;
    int sleptIn = 0; // calls in which the audio thread slept
    double longestSleepMs = 0;
};
} // namespace

int blockPatterns (const Library& library, const Options& options)
{
    Pattern pattern;
    if (! parsePattern (options.get ("--pattern", "steady"), pattern))
    {
        std::cerr << "--pattern is steady, burst:N, preroll:N or hiccup:MS\n";
        return 2;
    }
    const double seconds = options.number ("--seconds", 3.0);
    const int blockSize = (int) options.number ("--block", 512);
    const double rate = 48000.0;
    const double every = options.number ("--every", 0.5);
    const double stallAt = options.number ("--stall-at", 0.4);
    const int stallMs = (int) options.number ("--stall-ms", 1500);

    setStreamFormat (rate, blockSize);
    setProcessLevel (kVstProcessLevelUnknown); // as Ardour answers, in playback and export alike

    HostWindow window (1150, 670);
    auto* effect = createWithEditor (library, window);
    if (effect == nullptr)
        return 1;
    const int typeIndex = findParameter (effect, "Master FX FxType");
    if (typeIndex < 0)
    {
        std::cerr << "no parameter Master FX FxType\n";
        close (effect);
        return 1;
    }
    window.idle (effect, std::chrono::milliseconds (300));

    const double blockSeconds = blockSize / rate;
    const auto total = (long long) std::llround (seconds * rate / blockSize);
    const int types[] = { 17, 6, 12, 19, 10, 3, 22, 13 };
    Figures figures;
    std::atomic<bool> audioDone { false };

    double probeLongestMs = 0;
    std::thread probe ([&] {
        while (! audioDone.load())
            probeLongestMs = std::max (probeLongestMs, asleepForAMillisecond());
    });

    std::thread audio ([&] {
        becomeHostThread();
        std::vector<std::vector<float>> in ((size_t) effect->numInputs, std::vector<float> ((size_t) blockSize));
        std::vector<std::vector<float>> out ((size_t) effect->numOutputs, std::vector<float> ((size_t) blockSize));
        std::vector<float*> inputs, outputs;
        for (auto& channel : in)
            inputs.push_back (channel.data());
        for (auto& channel : out)
            outputs.push_back (channel.data());

        const auto at = [&] (double s) { return std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (s)); };
        const auto start = Clock::now();
        long long block = 0;
        int nextChange = 1;
        bool hiccupDone = pattern.hiccupMs == 0;

        while (block < total)
        {
            // The group handed over now: a pre-roll, a period's burst, or every block the host is
            // behind by.
            long long group = pattern.burst;
            auto release = start + at ((double) block * blockSeconds);
            if (pattern.preroll > 0)
            {
                group = block == 0 ? pattern.preroll : 1;
                release = start + at ((double) std::max (0LL, block - pattern.preroll + 1) * blockSeconds);
            }
            std::this_thread::sleep_until (release);
            if (! hiccupDone && (double) block * blockSeconds >= pattern.hiccupAt)
            {
                hiccupDone = true;
                std::this_thread::sleep_for (std::chrono::milliseconds (pattern.hiccupMs));
            }
            if (pattern.preroll == 0 && pattern.burst == 1)
                while (start + at ((double) (block + group) * blockSeconds) <= Clock::now())
                    ++group;

            const double groupMs = (double) group * blockSeconds * 1000.0;
            double ownMs = 0;
            for (long long k = 0; k < group && block < total; ++k, ++block)
            {
                const double position = (double) block * blockSeconds;
                if (position >= nextChange * every)
                {
                    effect->setParameter (effect, typeIndex, (float) types[(nextChange - 1) % 8] / 22.0f);
                    ++nextChange;
                }
                for (int i = 0; i < blockSize; ++i)
                {
                    const auto x = (float) (0.25 * std::sin (2.0 * M_PI * 220.0 * (double) (block * blockSize + i) / rate));
                    for (auto& channel : in)
                        channel[(size_t) i] = x;
                }

                const auto sleptBefore = sleeps();
                const auto readyBefore = readyWaitMs();
                const auto cpuBefore = threadCpuMs();
                const auto callStart = Clock::now();
                effect->processReplacing (effect, inputs.data(), outputs.data(), blockSize);
                const auto callEnd = Clock::now();
                const auto cpu = threadCpuMs() - cpuBefore;
                const auto ready = readyWaitMs() - readyBefore;

                const double ms = std::chrono::duration<double, std::milli> (callEnd - callStart).count();
                if (sleeps() != sleptBefore)
                {
                    ++figures.sleptIn;
                    figures.longestSleepMs = std::max (figures.longestSleepMs, ms - cpu - ready);
                }
                figures.longestMs = std::max (figures.longestMs, ms);
                figures.longestOwnMs = std::max (figures.longestOwnMs, ms - ready);
                ownMs += ms - ready;
                if (ownMs > groupMs)
                {
                    ++figures.late;
                    figures.worstLateMs = std::max (figures.worstLateMs, ownMs - groupMs);
                }
                ++figures.blocks;
            }
        }
        audioDone.store (true);
    });

    // The GUI thread: idle calls, then none for the stall, then idle calls until the audio ends.
    window.idle (effect, std::chrono::milliseconds ((int) (stallAt * 1000)));
    std::this_thread::sleep_for (std::chrono::milliseconds (stallMs));
    while (! audioDone.load())
        window.idle (effect, std::chrono::milliseconds (20));
    audio.join();
    probe.join();

    dispatch (effect, effEditClose);
    close (effect);

    std::cout << std::fixed << std::setprecision (2) << "blocks " << figures.blocks << "\n"
              << "longest call " << figures.longestMs << " ms, longest own time of a call " << figures.longestOwnMs << " ms\n"
              << "calls that slept " << figures.sleptIn << ", the longest asleep " << figures.longestSleepMs << " ms\n"
              << "late blocks " << figures.late << ", worst " << figures.worstLateMs << " ms late\n"
              << "a millisecond's sleep beside them, the longest asleep " << probeLongestMs << " ms\n";
    return 0;
}
} // namespace barehost
