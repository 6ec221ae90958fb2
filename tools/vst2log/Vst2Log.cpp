// vst2log: a VST2 plug-in that loads another and forwards every call to it, writing each
// dispatcher call's opcode, thread and duration to a file, so that a host that cannot be traced
// from inside (a DAW) shows which of its threads makes which call and how long each one takes.
// SPDX-License-Identifier: GPL-3.0-or-later
//
//   VST2LOG_PLUGIN  the plug-in to load (a VST2 .so), unless a file named as this library with
//                   ".target" added holds its path: then copies of this library under other names
//                   each load their own plug-in in one host
//   VST2LOG_FILE    the log (appended; default /tmp/vst2log.txt)
//   VST2LOG_BLOCKS  when set to n, the first n process calls of each instance are written as well,
//                   each with the transport the host tells for it (audioMasterGetTime: flags,
//                   sample position, quarter notes) and the output's peak in each quarter of the
//                   block, so that what a host sends with its blocks can be set beside what the
//                   plug-in made of it
//
// Each line: milliseconds since the library was loaded, thread id, the instance, "dispatch OPCODE
// INDEX", the call's duration in milliseconds, the calling thread's own CPU time in it, and how
// often the thread gave up its core inside the call by waiting ("waits": on a lock, the X server,
// a sleep) and had it taken by the scheduler ("preempted"); what is left of the wall time beside
// the thread's own CPU was spent in these. Process calls are written only when they take over 2 ms.
#include "pluginterfaces/vst2.x/aeffectx.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;
const auto loadedAt = Clock::now();

// One plug-in per loading of this library, so its functions are the same for every instance.
// Written at each instance's creation while other instances call through them.
std::atomic<AEffectDispatcherProc> realDispatcher { nullptr };
std::atomic<AEffectProcessProc> realProcess { nullptr };
std::atomic<AEffectProcessDoubleProc> realProcessDouble { nullptr };

std::mutex logMutex;

// The host's callback, kept for the transport questions of VST2LOG_BLOCKS.
std::atomic<audioMasterCallback> hostCallback { nullptr };

int blocksToWrite()
{
    static const int blocks = [] {
        const char* text = std::getenv ("VST2LOG_BLOCKS");
        return text != nullptr ? std::atoi (text) : 0;
    }();
    return blocks;
}

FILE* logFile()
{
    static FILE* file = [] {
        const char* path = std::getenv ("VST2LOG_FILE");
        return std::fopen (path != nullptr ? path : "/tmp/vst2log.txt", "a");
    }();
    return file;
}

double msSince (Clock::time_point t) { return std::chrono::duration<double, std::milli> (Clock::now() - t).count(); }

// The calling thread's own CPU time and its context switches so far.
struct ThreadUsage
{
    double cpuMs = 0.0;
    long waits = 0, preempted = 0;

    static ThreadUsage now()
    {
        rusage usage {};
        getrusage (RUSAGE_THREAD, &usage);
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return { 1.0e3 * (double) t.tv_sec + 1.0e-6 * (double) t.tv_nsec, usage.ru_nvcsw, usage.ru_nivcsw };
    }

    ThreadUsage since (const ThreadUsage& start) const
    {
        return { cpuMs - start.cpuMs, waits - start.waits, preempted - start.preempted };
    }
};

void writeLine (const char* what, const AEffect* effect, int opcode, int index, double startMs, double durationMs,
                const ThreadUsage& used)
{
    const std::lock_guard<std::mutex> lock (logMutex);
    if (auto* file = logFile())
    {
        std::fprintf (file, "%.3f tid %ld fx %p %s %d %d took %.3f cpu %.3f waits %ld preempted %ld\n", startMs,
                      (long) syscall (SYS_gettid), (const void*) effect, what, opcode, index, durationMs, used.cpuMs,
                      used.waits, used.preempted);
        std::fflush (file);
    }
}

VstIntPtr loggedDispatcher (AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr, float opt)
{
    const auto start = Clock::now();
    const auto usageStart = ThreadUsage::now();
    const auto startMs = std::chrono::duration<double, std::milli> (start - loadedAt).count();
    const auto result = realDispatcher.load() (effect, opcode, index, value, ptr, opt);
    const auto used = ThreadUsage::now().since (usageStart);
    writeLine ("dispatch", effect, opcode, index, startMs, msSince (start), used);
    return result;
}

// The peaks of each quarter of a block, over all its channels.
template <typename Sample>
std::array<double, 4> quarterPeaks (Sample** channels, int numChannels, int frames)
{
    std::array<double, 4> peaks {};
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < frames; ++i)
        {
            const double x = channels[ch][i] < 0 ? -(double) channels[ch][i] : (double) channels[ch][i];
            auto& peak = peaks[(size_t) (4 * i / frames)];
            peak = x > peak ? x : peak;
        }
    return peaks;
}

// One of the first process calls, with the transport the host tells for it and the peaks of its
// input (taken before the call) and output.
template <typename Sample>
void writeBlock (const char* call, AEffect* effect, const std::array<double, 4>& in, Sample** outputs, int frames,
                 double startMs)
{
    thread_local std::vector<std::pair<const AEffect*, int>> written;
    auto found = std::find_if (written.begin(), written.end(), [effect] (const auto& e) { return e.first == effect; });
    if (found == written.end())
        found = written.insert (written.end(), { effect, 0 });
    if (found->second >= blocksToWrite())
        return;
    ++found->second;

    const VstTimeInfo* time = nullptr;
    if (auto host = hostCallback.load())
        time = reinterpret_cast<const VstTimeInfo*> (host (effect, audioMasterGetTime, 0, 0xffff, nullptr, 0.0f));

    const auto out = quarterPeaks (outputs, effect->numOutputs, frames);

    const std::lock_guard<std::mutex> lock (logMutex);
    if (auto* file = logFile())
    {
        std::fprintf (file, "%.3f tid %ld fx %p block %d %s", startMs, (long) syscall (SYS_gettid), (const void*) effect,
                      found->second, call);
        if (time != nullptr)
            std::fprintf (file, " flags 0x%x samplePos %.0f ppq %.4f tempo %.2f", (unsigned) time->flags, time->samplePos,
                          time->ppqPos, time->tempo);
        else
            std::fprintf (file, " no time info");
        std::fprintf (file, " frames %d in %.4f %.4f %.4f %.4f out %.4f %.4f %.4f %.4f\n", frames, in[0], in[1], in[2],
                      in[3], out[0], out[1], out[2], out[3]);
        std::fflush (file);
    }
}

template <typename Sample, typename Proc>
void timedProcess (const char* call, Proc proc, AEffect* effect, Sample** inputs, Sample** outputs, int frames)
{
    // Taken before the call: a host may hand the same buffers in and out.
    const auto in = blocksToWrite() > 0 ? quarterPeaks (inputs, effect->numInputs, frames) : std::array<double, 4> {};
    const auto start = Clock::now();
    const auto usageStart = ThreadUsage::now();
    proc (effect, inputs, outputs, frames);
    const auto startMs = std::chrono::duration<double, std::milli> (start - loadedAt).count();
    if (const auto took = msSince (start); took > 2.0)
        writeLine ("process", effect, frames, 0, startMs, took, ThreadUsage::now().since (usageStart));
    if (blocksToWrite() > 0)
        writeBlock (call, effect, in, outputs, frames, startMs);
}

// The plug-in's path, from the file beside this library or else the environment.
std::string pluginPath()
{
    Dl_info self {};
    if (dladdr ((const void*) &pluginPath, &self) != 0 && self.dli_fname != nullptr)
        if (auto* file = std::fopen ((std::string (self.dli_fname) + ".target").c_str(), "r"))
        {
            char line[4096] {};
            const bool read = std::fgets (line, sizeof (line), file) != nullptr;
            std::fclose (file);
            std::string path (read ? line : "");
            while (! path.empty() && (path.back() == '\n' || path.back() == ' '))
                path.pop_back();
            if (! path.empty())
                return path;
        }
    const char* path = std::getenv ("VST2LOG_PLUGIN");
    return path != nullptr ? path : "";
}

void loggedProcess (AEffect* effect, float** inputs, float** outputs, int frames)
{
    timedProcess ("replacing", realProcess.load(), effect, inputs, outputs, frames);
}

void loggedProcessDouble (AEffect* effect, double** inputs, double** outputs, int frames)
{
    timedProcess ("double", realProcessDouble.load(), effect, inputs, outputs, frames);
}
} // namespace

extern "C" __attribute__ ((visibility ("default"))) AEffect* VSTPluginMain (audioMasterCallback audioMaster)
{
    const auto path = pluginPath();
    void* library = ! path.empty() ? dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (library == nullptr)
    {
        writeLine (path.empty() ? "no VST2LOG_PLUGIN" : "cannot load VST2LOG_PLUGIN", nullptr, 0, 0, 0.0, 0.0, {});
        return nullptr;
    }
    // Older plug-ins (Dragonfly's among them) export only the old name.
    void* entrySymbol = dlsym (library, "VSTPluginMain");
    if (entrySymbol == nullptr)
        entrySymbol = dlsym (library, "main");
    auto entry = reinterpret_cast<AEffect* (*) (audioMasterCallback)> (entrySymbol);
    const auto start = Clock::now();
    const auto usageStart = ThreadUsage::now();
    hostCallback = audioMaster;
    auto* effect = entry != nullptr ? entry (audioMaster) : nullptr;
    writeLine ("create", effect, 0, 0, std::chrono::duration<double, std::milli> (start - loadedAt).count(),
               msSince (start), ThreadUsage::now().since (usageStart));
    if (effect == nullptr)
        return nullptr;

    // The host keeps the plug-in's own AEffect, so every callback names the instance it knows;
    // only the functions the host calls through are swapped.
    realDispatcher = effect->dispatcher;
    effect->dispatcher = loggedDispatcher;
    if (effect->processReplacing != nullptr)
    {
        realProcess = effect->processReplacing;
        effect->processReplacing = loggedProcess;
    }
    if (effect->processDoubleReplacing != nullptr)
    {
        realProcessDouble = effect->processDoubleReplacing;
        effect->processDoubleReplacing = loggedProcessDouble;
    }
    return effect;
}

extern "C" __attribute__ ((visibility ("default"))) AEffect* main_plugin (audioMasterCallback audioMaster)
    __attribute__ ((alias ("VSTPluginMain")));
