// vst2log: a VST2 plug-in that loads another and forwards every call to it, writing each
// dispatcher call's opcode, thread and duration to a file, so that a host that cannot be traced
// from inside (a DAW) shows which of its threads makes which call and how long each one takes.
// SPDX-License-Identifier: GPL-3.0-or-later
//
//   VST2LOG_PLUGIN  the plug-in to load (a VST2 .so)
//   VST2LOG_FILE    the log (appended; default /tmp/vst2log.txt)
//
// Each line: milliseconds since the library was loaded, thread id, "dispatch OPCODE" (with the
// index for a few) and the call's duration in milliseconds. Process calls are written only when
// they take over 2 ms.
#include "pluginterfaces/vst2.x/aeffectx.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <dlfcn.h>
#include <sys/syscall.h>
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

FILE* logFile()
{
    static FILE* file = [] {
        const char* path = std::getenv ("VST2LOG_FILE");
        return std::fopen (path != nullptr ? path : "/tmp/vst2log.txt", "a");
    }();
    return file;
}

double msSince (Clock::time_point t) { return std::chrono::duration<double, std::milli> (Clock::now() - t).count(); }

void writeLine (const char* what, int opcode, int index, double startMs, double durationMs)
{
    const std::lock_guard<std::mutex> lock (logMutex);
    if (auto* file = logFile())
    {
        std::fprintf (file, "%.3f tid %ld %s %d %d took %.3f\n", startMs, (long) syscall (SYS_gettid), what, opcode,
                      index, durationMs);
        std::fflush (file);
    }
}

VstIntPtr loggedDispatcher (AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr, float opt)
{
    const auto start = Clock::now();
    const auto startMs = std::chrono::duration<double, std::milli> (start - loadedAt).count();
    const auto result = realDispatcher.load() (effect, opcode, index, value, ptr, opt);
    writeLine ("dispatch", opcode, index, startMs, msSince (start));
    return result;
}

template <typename Sample, typename Proc>
void timedProcess (Proc proc, AEffect* effect, Sample** inputs, Sample** outputs, int frames)
{
    const auto start = Clock::now();
    proc (effect, inputs, outputs, frames);
    if (const auto took = msSince (start); took > 2.0)
        writeLine ("process", frames, 0, std::chrono::duration<double, std::milli> (start - loadedAt).count(), took);
}

void loggedProcess (AEffect* effect, float** inputs, float** outputs, int frames)
{
    timedProcess (realProcess.load(), effect, inputs, outputs, frames);
}

void loggedProcessDouble (AEffect* effect, double** inputs, double** outputs, int frames)
{
    timedProcess (realProcessDouble.load(), effect, inputs, outputs, frames);
}
} // namespace

extern "C" __attribute__ ((visibility ("default"))) AEffect* VSTPluginMain (audioMasterCallback audioMaster)
{
    const char* path = std::getenv ("VST2LOG_PLUGIN");
    void* library = path != nullptr ? dlopen (path, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (library == nullptr)
    {
        writeLine (path == nullptr ? "no VST2LOG_PLUGIN" : "cannot load VST2LOG_PLUGIN", 0, 0, 0.0, 0.0);
        return nullptr;
    }
    auto entry = reinterpret_cast<AEffect* (*) (audioMasterCallback)> (dlsym (library, "VSTPluginMain"));
    const auto start = Clock::now();
    auto* effect = entry != nullptr ? entry (audioMaster) : nullptr;
    writeLine ("create", 0, 0, std::chrono::duration<double, std::milli> (start - loadedAt).count(), msSince (start));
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
