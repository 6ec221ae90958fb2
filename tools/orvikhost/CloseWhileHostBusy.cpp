#include "CloseWhileHostBusy.h"
#include "../common/Timing.h"

#include "pluginterfaces/vst2.x/aeffectx.h"

#include <atomic>
#include <chrono>
#include <iostream>
#include <mutex>
#include <thread>

#include <dlfcn.h>

namespace orvikhost
{
namespace
{
// The host's own lock, held by the host's thread through its calls into the plug-in.
std::mutex hostLock;
std::atomic<bool> callbacksWaitForHostLock { false };
std::atomic<int> callbacksWaiting { 0 };
std::thread::id hostThread;

VstIntPtr VSTCALLBACK hostCallback (AEffect*, int opcode, int, VstIntPtr, void*, float)
{
    if (opcode == audioMasterVersion)
        return 2400;

    // A callback from one of the plug-in's threads, made while the host is inside a call: it
    // waits for the host, as a DAW's callbacks that take the DAW's lock do.
    if (callbacksWaitForHostLock.load() && std::this_thread::get_id() != hostThread)
    {
        ++callbacksWaiting;
        const std::lock_guard<std::mutex> wait (hostLock);
        --callbacksWaiting;
    }
    return 0;
}

AEffect* openInstance (AEffect* (*entry) (audioMasterCallback), double rate)
{
    auto* effect = entry (hostCallback);
    if (effect == nullptr)
        return nullptr;
    effect->dispatcher (effect, effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher (effect, effSetSampleRate, 0, 0, nullptr, (float) rate);
    effect->dispatcher (effect, effSetBlockSize, 0, 256, nullptr, 0.0f);
    return effect;
}

// The limiter's look-ahead is latency, which the plug-in reports when it is switched on.
void switchLimiterOn (AEffect* effect)
{
    for (int index = 0; index < effect->numParams; ++index)
    {
        char name[256] = {};
        effect->dispatcher (effect, effGetParamName, index, 0, name, 0.0f);
        if (juce::String (name) == "Master Limit")
            effect->setParameter (effect, index, 1.0f);
    }
}
} // namespace

int closeWhileHostBusy (const juce::String& path, const Options& options)
{
    const double waitSeconds = options.get ("--wait-seconds", "10").getDoubleValue();
    hostThread = std::this_thread::get_id();

    auto* library = dlopen (path.toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        std::cerr << "cannot load " << path << ": " << dlerror() << "\n";
        return 1;
    }
    auto entry = reinterpret_cast<AEffect* (*) (audioMasterCallback)> (dlsym (library, "VSTPluginMain"));
    if (entry == nullptr)
    {
        std::cerr << "no VSTPluginMain\n";
        return 1;
    }

    auto* effect = openInstance (entry, 48000.0);
    if (effect == nullptr)
    {
        std::cerr << "no instance\n";
        return 1;
    }

    double closeMs = 0.0;
    bool callbackWaited = false;
    {
        const std::lock_guard<std::mutex> hold (hostLock);
        callbacksWaitForHostLock.store (true);
        // Switching on reports the latency. Found on the plug-in's message thread, a callback from
        // there would now wait for the host; the plug-in must keep it for the host's next call.
        switchLimiterOn (effect);
        effect->dispatcher (effect, effMainsChanged, 0, 1, nullptr, 0.0f);
        const auto start = std::chrono::steady_clock::now();
        while (callbacksWaiting.load() == 0 && millisecondsSince (start) < waitSeconds * 1000.0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        callbackWaited = callbacksWaiting.load() > 0;

        effect->dispatcher (effect, effMainsChanged, 0, 0, nullptr, 0.0f);
        const auto closeStart = std::chrono::steady_clock::now();
        effect->dispatcher (effect, effClose, 0, 0, nullptr, 0.0f);
        closeMs = millisecondsSince (closeStart);
    }
    callbacksWaitForHostLock.store (false);
    std::cout << "message thread waited on the host: " << (callbackWaited ? "yes" : "no") << "\n"
              << "close returned after " << juce::String (closeMs, 1) << " ms\n";

    // The plug-in still works afterwards: another instance opens, runs and closes.
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    auto* next = openInstance (entry, 48000.0);
    if (next == nullptr)
    {
        std::cerr << "no second instance\n";
        return 1;
    }
    next->dispatcher (next, effMainsChanged, 0, 1, nullptr, 0.0f);
    float in[3][256] = {}, out[2][256] = {};
    float* ins[3] = { in[0], in[1], in[2] };
    float* outs[2] = { out[0], out[1] };
    next->processReplacing (next, ins, outs, 256);
    next->dispatcher (next, effMainsChanged, 0, 0, nullptr, 0.0f);
    next->dispatcher (next, effClose, 0, 0, nullptr, 0.0f);
    std::cout << "second instance opened and closed\n";
    return 0;
}
} // namespace orvikhost
