// What an instance costs outside its audio callback, for any VST2 plug-in, so that ours can be
// set beside others measured by the same host in the same minutes: the whole process's CPU
// time and wake-ups while instances sit in a project, and the time of creating, closing the
// window of and deleting an instance.
#include "HostCommands.h"
#include "../common/ThreadUse.h"
#include "../common/Timing.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iomanip>
#include <iostream>
#include <thread>

namespace juce
{
// The framework's own step of the message loop: it sleeps until an event arrives, where
// runDispatchLoopUntil looks again every millisecond and would itself be the host's cost.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace orvikhost
{
namespace
{
// CPU seconds (user and system) and voluntary context switches of the whole process, and the
// CPU seconds of another process (the X server) when one is named.
struct Usage
{
    double cpuSeconds = 0.0;
    long wakeUps = 0;
    double otherCpuSeconds = 0.0;
    Clock::time_point when = Clock::now();
};

// The other process's time as the sum of its living threads': a thread that ends during the
// measure takes its time with it. The X server's threads live as long as the server.
double processCpuSeconds (int pid)
{
    double seconds = 0.0;
    for (const auto& task : threadsOf (pid))
        seconds += readThreadUse (task).cpuSeconds;
    return seconds;
}

Usage readUsage (int otherPid)
{
    Usage usage;
    rusage self {};
    getrusage (RUSAGE_SELF, &self);
    usage.cpuSeconds = (double) self.ru_utime.tv_sec + (double) self.ru_utime.tv_usec * 1.0e-6
                       + (double) self.ru_stime.tv_sec + (double) self.ru_stime.tv_usec * 1.0e-6;
    usage.wakeUps = self.ru_nvcsw;
    usage.otherCpuSeconds = otherPid > 0 ? processCpuSeconds (otherPid) : 0.0;
    usage.when = Clock::now();
    return usage;
}

struct Share
{
    double percentOfCore = 0.0;
    double wakeUpsPerSecond = 0.0;
    double otherPercentOfCore = 0.0;
};

Share shareBetween (const Usage& before, const Usage& after)
{
    const double seconds = std::chrono::duration<double> (after.when - before.when).count();
    Share share;
    if (seconds <= 0.0)
        return share;
    share.percentOfCore = 100.0 * (after.cpuSeconds - before.cpuSeconds) / seconds;
    share.wakeUpsPerSecond = (double) (after.wakeUps - before.wakeUps) / seconds;
    share.otherPercentOfCore = 100.0 * (after.otherCpuSeconds - before.otherCpuSeconds) / seconds;
    return share;
}

// Runs the message loop as a DAW's idle GUI thread does: asleep until something arrives.
void runMessageLoopFor (double seconds)
{
    // Its only task is to wake the loop at the end.
    struct Deadline : juce::Timer
    {
        void timerCallback() override { stopTimer(); }
    } deadline;
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (seconds));
    for (auto now = Clock::now(); now < end; now = Clock::now())
    {
        if (! deadline.isTimerRunning())
            deadline.startTimer (1 + (int) std::chrono::duration_cast<std::chrono::milliseconds> (end - now).count());
        juce::dispatchNextMessageOnSystemQueue (false);
    }
}

Share measureMessageLoop (double seconds, int otherPid)
{
    const auto before = readUsage (otherPid);
    runMessageLoopFor (seconds);
    return shareBetween (before, readUsage (otherPid));
}

// Per thread of this process: name, CPU seconds and voluntary switches, to see who wakes.
void printThreads()
{
    for (const auto& task : threadsOf (0))
    {
        const auto use = readThreadUse (task);
        std::cout << "  thread " << std::filesystem::path (task).filename().string() << " " << use.name << ": cpu " << std::fixed
                  << std::setprecision (6) << use.cpuSeconds << std::defaultfloat << " s, voluntary switches " << use.wakeUps
                  << "\n";
    }
}

bool describePlugin (juce::AudioPluginFormatManager& formats, const juce::String& path, juce::PluginDescription& description)
{
    formats.addFormat (new juce::VSTPluginFormat());
    juce::OwnedArray<juce::PluginDescription> types;
    for (auto* format : formats.getFormats())
        format->findAllTypesForFile (types, juce::File (path).getFullPathName());
    if (types.isEmpty())
    {
        std::cerr << "no VST2 plug-in found in " << path << "\n";
        return false;
    }
    description = *types[0];
    return true;
}

std::unique_ptr<juce::AudioPluginInstance> createPrepared (juce::AudioPluginFormatManager& formats,
                                                           const juce::PluginDescription& description, double rate,
                                                           int block, juce::String& error)
{
    auto instance = formats.createPluginInstance (description, rate, block, error);
    if (instance != nullptr)
    {
        instance->setRateAndBufferSizeDetails (rate, block);
        instance->prepareToPlay (rate, block);
    }
    return instance;
}

// A real-time audio thread over every instance: one block each per block period, so the
// instances see audio pass as in a DAW.
class PacedAudio
{
public:
    PacedAudio (std::vector<std::unique_ptr<juce::AudioPluginInstance>>& plugins, double rate, int block)
    {
        thread = std::thread ([&plugins, rate, block, this] {
            juce::AudioBuffer<float> buffer (3, block);
            juce::MidiBuffer midi;
            const auto period = std::chrono::duration<double> ((double) block / rate);
            auto next = Clock::now();
            double phase = 0.0;
            while (! stop.load())
            {
                for (auto& plugin : plugins)
                {
                    for (int i = 0; i < block; ++i)
                    {
                        const auto v = 0.25f * (float) std::sin (phase + juce::MathConstants<double>::twoPi * 220.0 * i / rate);
                        for (int ch = 0; ch < 3; ++ch)
                            buffer.setSample (ch, i, v);
                    }
                    plugin->processBlock (buffer, midi);
                }
                phase += juce::MathConstants<double>::twoPi * 220.0 * block / rate;
                next += std::chrono::duration_cast<Clock::duration> (period);
                std::this_thread::sleep_until (next);
            }
        });
    }

    ~PacedAudio()
    {
        stop.store (true);
        thread.join();
    }

private:
    std::atomic<bool> stop { false };
    std::thread thread;
};
} // namespace

//==============================================================================
int measureIdle (const juce::String& path, const Options& options)
{
    const int count = juce::jmax (0, options.get ("--count", "8").getIntValue());
    const double seconds = juce::jmax (0.1, options.get ("--seconds", "5").getDoubleValue());
    const double settle = juce::jmax (0.0, options.get ("--settle", "3").getDoubleValue());
    const double rate = options.get ("--rate", "48000").getDoubleValue();
    const int block = juce::jmax (1, options.get ("--block", "512").getIntValue());
    const int otherPid = options.get ("--xserver-pid", "0").getIntValue();
    const bool withEditor = options.has ("--editor");
    const bool withAudio = options.has ("--with-audio");

    // The host by itself first, before the library is loaded.
    const auto alone = measureMessageLoop (seconds, otherPid);

    juce::AudioPluginFormatManager formats;
    juce::PluginDescription description;
    if (! describePlugin (formats, path, description))
        return 1;

    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    for (int i = 0; i < count; ++i)
    {
        juce::String error;
        auto instance = createPrepared (formats, description, rate, block, error);
        if (instance == nullptr)
        {
            std::cerr << "instance " << i << ": " << error << "\n";
            return 1;
        }
        instances.push_back (std::move (instance));
    }

    std::vector<std::unique_ptr<juce::AudioProcessorEditor>> editors;
    tolerateOwnWindowsXErrors();
    juce::OwnedArray<juce::DocumentWindow> windows;
    if (withEditor)
    {
        for (auto& instance : instances)
        {
            editors.emplace_back (instance->createEditorIfNeeded());
            if (editors.back() == nullptr)
            {
                std::cerr << "the plug-in gave no editor\n";
                return 1;
            }
            auto* window = windows.add (new juce::DocumentWindow ("orvikhost", juce::Colours::black, 0, true));
            window->setUsingNativeTitleBar (true);
            window->setContentNonOwned (editors.back().get(), true);
            window->setVisible (true);
        }
    }

    std::unique_ptr<PacedAudio> audio;
    if (withAudio)
        audio = std::make_unique<PacedAudio> (instances, rate, block);

    // Start-up work (first paints, timers that back off) is not what an instance costs in a
    // project that sits there.
    runMessageLoopFor (settle);
    if (options.has ("--threads"))
        printThreads();
    const auto loaded = measureMessageLoop (seconds, otherPid);
    if (options.has ("--threads"))
        printThreads();

    audio.reset();
    for (auto* window : windows)
        window->clearContentComponent();
    editors.clear();
    windows.clear();
    instances.clear();

    const auto added = Share { loaded.percentOfCore - alone.percentOfCore, loaded.wakeUpsPerSecond - alone.wakeUpsPerSecond,
                               loaded.otherPercentOfCore - alone.otherPercentOfCore };
    if (options.has ("--json"))
    {
        auto* json = new juce::DynamicObject();
        json->setProperty ("count", count);
        json->setProperty ("seconds", seconds);
        json->setProperty ("hostAlonePercent", alone.percentOfCore);
        json->setProperty ("hostAloneWakeUps", alone.wakeUpsPerSecond);
        json->setProperty ("withInstancesPercent", loaded.percentOfCore);
        json->setProperty ("withInstancesWakeUps", loaded.wakeUpsPerSecond);
        json->setProperty ("addedPercent", added.percentOfCore);
        json->setProperty ("addedWakeUps", added.wakeUpsPerSecond);
        if (otherPid > 0)
        {
            json->setProperty ("hostAloneXServerPercent", alone.otherPercentOfCore);
            json->setProperty ("withInstancesXServerPercent", loaded.otherPercentOfCore);
            json->setProperty ("addedXServerPercent", added.otherPercentOfCore);
        }
        std::cout << juce::JSON::toString (juce::var (json), true) << "\n";
        return 0;
    }

    auto line = [otherPid] (const char* what, const Share& share) {
        std::cout << what << ": " << share.percentOfCore << " % of a core, " << share.wakeUpsPerSecond << " wake-ups/s";
        if (otherPid > 0)
            std::cout << ", X server " << share.otherPercentOfCore << " % of a core";
        std::cout << "\n";
    };
    line ("host alone", alone);
    line (("with " + juce::String (count) + " instances").toRawUTF8(), loaded);
    line ("added", added);
    return 0;
}

//==============================================================================
namespace
{
// Opens the instance's window, lets it run for a while and closes it; the close's time in ms, or
// a negative value when the plug-in gives no editor.
double openAndCloseEditor (juce::AudioPluginInstance& instance, int editorMs)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
    if (editor == nullptr)
    {
        std::cerr << "the plug-in gave no editor\n";
        return -1.0;
    }
    tolerateOwnWindowsXErrors();
    juce::DocumentWindow window ("orvikhost", juce::Colours::black, 0, true);
    window.setUsingNativeTitleBar (true);
    window.setContentNonOwned (editor.get(), true);
    window.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (editorMs);

    const auto start = Clock::now();
    window.clearContentComponent();
    editor.reset();
    const auto elapsed = millisecondsSince (start);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    return elapsed;
}
} // namespace

int measureLifecycle (const juce::String& path, const Options& options)
{
    const int count = juce::jmax (2, options.get ("--count", "9").getIntValue());
    const int lastRounds = juce::jmax (1, options.get ("--last", "3").getIntValue());
    const double rate = options.get ("--rate", "48000").getDoubleValue();
    const int block = juce::jmax (1, options.get ("--block", "512").getIntValue());
    const bool withEditor = options.has ("--editor");
    const int editorMs = juce::jmax (0, options.get ("--editor-ms", "500").getIntValue());

    juce::AudioPluginFormatManager formats;
    juce::PluginDescription description;
    if (! describePlugin (formats, path, description))
        return 1;

    // All instances live together, as in a project; the first one also loads the library, so
    // the figures are the second to the last.
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    std::vector<double> createMs, closeMs, deleteMs, lastDeleteMs;
    for (int i = 0; i < count; ++i)
    {
        juce::String error;
        const auto start = Clock::now();
        auto instance = createPrepared (formats, description, rate, block, error);
        const auto elapsed = millisecondsSince (start);
        if (instance == nullptr)
        {
            std::cerr << "instance " << i << ": " << error << "\n";
            return 1;
        }
        if (i > 0)
            createMs.push_back (elapsed);
        instances.push_back (std::move (instance));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    // The framework's host unloads the library with its last instance; a DAW keeps a library it
    // has scanned, so the last delete is timed as the plug-in's effClose, not as the unloading.
    auto* library = dlopen (juce::File (path).getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);

    if (withEditor)
    {
        for (int i = 1; i < count; ++i)
        {
            const auto ms = openAndCloseEditor (*instances[(size_t) i], editorMs);
            if (ms < 0.0)
                return 1;
            closeMs.push_back (ms);
        }
    }

    for (int i = 1; i < count; ++i)
    {
        const auto start = Clock::now();
        instances[(size_t) i].reset();
        deleteMs.push_back (millisecondsSince (start));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    // The usual case in a project: one instance of the plug-in in the process, created, its window
    // opened and closed, deleted. The first round's instance is the one that has lived from the
    // start; each later round creates one alone.
    for (int round = 0; round < lastRounds; ++round)
    {
        if (round > 0)
        {
            juce::String error;
            instances[0] = createPrepared (formats, description, rate, block, error);
            if (instances[0] == nullptr)
            {
                std::cerr << "the last instance, again: " << error << "\n";
                return 1;
            }
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }
        if (withEditor && openAndCloseEditor (*instances[0], editorMs) < 0.0)
            return 1;
        const auto start = Clock::now();
        instances[0].reset();
        lastDeleteMs.push_back (millisecondsSince (start));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    instances.clear();
    if (library != nullptr)
        dlclose (library);

    if (options.has ("--json"))
    {
        auto* json = new juce::DynamicObject();
        json->setProperty ("count", count);
        json->setProperty ("createMs", median (createMs));
        json->setProperty ("deleteMs", median (deleteMs));
        json->setProperty ("lastDeleteMs", median (lastDeleteMs));
        if (withEditor)
            json->setProperty ("editorCloseMs", median (closeMs));
        std::cout << juce::JSON::toString (juce::var (json), true) << "\n";
        return 0;
    }

    std::cout << "create + prepare: median " << median (createMs) << " ms (instances 2 to " << count << ")\n";
    if (withEditor)
        std::cout << "editor close: median " << median (closeMs) << " ms\n";
    std::cout << "delete: median " << median (deleteMs) << " ms (instances 2 to " << count << ")\n";
    std::cout << "delete of the last instance: median " << median (lastDeleteMs) << " ms (" << lastRounds
              << " rounds, one instance in the process)\n";
    return 0;
}
} // namespace orvikhost
