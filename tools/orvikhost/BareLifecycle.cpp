#include "BareLifecycle.h"
#include "../common/Timing.h"

#include "pluginterfaces/vst2.x/aeffectx.h"

#include <iostream>
#include <vector>

#include <dlfcn.h>

namespace orvikhost
{
namespace
{
double sampleRate = 48000.0;
int blockSize = 512;

VstIntPtr VSTCALLBACK hostCallback (AEffect*, int opcode, int, VstIntPtr, void*, float)
{
    switch (opcode)
    {
        case audioMasterVersion: return 2400;
        case audioMasterGetSampleRate: return (VstIntPtr) sampleRate;
        case audioMasterGetBlockSize: return blockSize;
        default: return 0;
    }
}

// What a DAW does when the user inserts the plug-in: open, tell the stream's format, switch on.
AEffect* createPrepared (AEffect* (*entry) (audioMasterCallback))
{
    auto* effect = entry (hostCallback);
    if (effect == nullptr || effect->magic != kEffectMagic)
        return nullptr;
    effect->dispatcher (effect, effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher (effect, effSetSampleRate, 0, 0, nullptr, (float) sampleRate);
    effect->dispatcher (effect, effSetBlockSize, 0, blockSize, nullptr, 0.0f);
    effect->dispatcher (effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    effect->dispatcher (effect, effStartProcess, 0, 0, nullptr, 0.0f);
    return effect;
}

void remove (AEffect* effect)
{
    effect->dispatcher (effect, effStopProcess, 0, 0, nullptr, 0.0f);
    effect->dispatcher (effect, effMainsChanged, 0, 0, nullptr, 0.0f);
    effect->dispatcher (effect, effClose, 0, 0, nullptr, 0.0f);
}
} // namespace

int measureBareLifecycle (const juce::String& path, const Options& options)
{
    const int count = juce::jmax (2, options.get ("--count", "9").getIntValue());
    sampleRate = options.get ("--rate", "48000").getDoubleValue();
    blockSize = juce::jmax (1, options.get ("--block", "512").getIntValue());

    // Kept loaded for the life of the process, as a DAW keeps a library it has scanned.
    auto* library = dlopen (path.toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        std::cerr << "cannot load " << path << ": " << dlerror() << "\n";
        return 1;
    }
    // Older plug-ins export only the entry's old name.
    auto* symbol = dlsym (library, "VSTPluginMain");
    if (symbol == nullptr)
        symbol = dlsym (library, "main");
    auto entry = reinterpret_cast<AEffect* (*) (audioMasterCallback)> (symbol);
    if (entry == nullptr)
    {
        std::cerr << "no VST2 entry\n";
        return 1;
    }

    // As in the framework's host: all instances live together, the first also loads what the
    // library loads on first use, and the figures are the second to the last.
    std::vector<AEffect*> instances;
    std::vector<double> createMs, deleteMs;
    for (int i = 0; i < count; ++i)
    {
        const auto start = Clock::now();
        auto* effect = createPrepared (entry);
        const auto elapsed = millisecondsSince (start);
        if (effect == nullptr)
        {
            std::cerr << "instance " << i << ": no effect\n";
            return 1;
        }
        if (i > 0)
            createMs.push_back (elapsed);
        instances.push_back (effect);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    for (int i = 1; i < count; ++i)
    {
        const auto start = Clock::now();
        remove (instances[(size_t) i]);
        deleteMs.push_back (millisecondsSince (start));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    remove (instances[0]);

    if (options.has ("--json"))
    {
        auto* json = new juce::DynamicObject();
        json->setProperty ("count", count);
        json->setProperty ("createMs", median (createMs));
        json->setProperty ("deleteMs", median (deleteMs));
        std::cout << juce::JSON::toString (juce::var (json), true) << "\n";
        return 0;
    }
    std::cout << "create + prepare: median " << median (createMs) << " ms (instances 2 to " << count << ")\n"
              << "delete: median " << median (deleteMs) << " ms\n";
    return 0;
}
} // namespace orvikhost
