// A DAW's quit: its last instances closed, it unloads the library and exits the usual way (its
// own exit handlers and statics go then). Whatever the plug-in leaves behind at the unload (a
// thread still running, a handler the process or the X library calls later, an X connection, an
// exit handler) is met after its code is gone. With --window the instance's editor was open and
// idled; with --handed-over its close was handed to the message thread (a process call held in
// the host's callback), after which the plug-in keeps itself loaded for good.
#include "BareHost.h"
#include "HostWindow.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace barehost
{
namespace
{
// Threads that are not in the given set, by the names the kernel keeps. Every thread the plug-in
// starts is named; one that keeps the host's own name is a sanitizer's runtime's, started late.
std::vector<std::string> threadsBeside (const ThreadIds& hostThreads)
{
    const auto hostName = threadName (std::to_string (::getpid()));
    std::vector<std::string> names;
    for (const auto& id : threadIds())
        if (hostThreads.count (id) == 0 && threadName (id) != hostName)
            names.push_back (threadName (id));
    return names;
}

// The host's audio thread, a block of each instance in turn about every 2 ms until stopped. It
// keeps the entry points and the channels it read before it started, as hosts do: an instance may
// be deleted meanwhile.
std::thread playAudio (const std::vector<AEffect*>& effects, const std::atomic<bool>& stop)
{
    struct Played
    {
        AEffect* effect;
        decltype (AEffect::processReplacing) process;
        size_t numInputs, numOutputs;
    };
    std::vector<Played> played;
    for (auto* effect : effects)
        played.push_back ({ effect, effect->processReplacing, (size_t) effect->numInputs, (size_t) effect->numOutputs });
    return std::thread ([played, &stop] {
        size_t channels = 0;
        for (const auto& each : played)
            channels = std::max ({ channels, each.numInputs, each.numOutputs });
        std::vector<std::vector<float>> in (channels, std::vector<float> (512, 0.1f));
        std::vector<std::vector<float>> out (channels, std::vector<float> (512, 0.0f));
        std::vector<float*> inputs, outputs;
        for (auto& channel : in)
            inputs.push_back (channel.data());
        for (auto& channel : out)
            outputs.push_back (channel.data());
        while (! stop.load())
        {
            for (const auto& each : played)
                each.process (each.effect, inputs.data(), outputs.data(), 512);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });
}

// A close of an instance whose process call waits in the host's callback: handed over. False when
// no process call asked in time, and the close was a plain one.
bool closeDuringProcess (AEffect* effect)
{
    std::atomic<bool> stop { false };
    auto audio = playAudio ({ effect }, stop);
    holdNextTimeQuery (3000);
    const bool held = waitUntilTimeQueryHeld (5000);
    dispatch (effect, effClose);
    if (held)
    {
        releaseTimeQuery();
        waitUntilTimeQueryAnswered();
    }
    stop.store (true);
    audio.join();
    return held;
}
} // namespace

int unloadAtExit (const Library& library, const Options& options)
{
    const bool withWindow = options.has ("--window");
    const bool handedOver = options.has ("--handed-over");
    const auto hostThreads = threadIds();

    {
        std::unique_ptr<HostWindow> window;
        AEffect* effect = nullptr;
        if (withWindow)
        {
            window = std::make_unique<HostWindow> (1150, 670);
            effect = createWithEditor (library, *window);
            if (effect != nullptr)
            {
                window->idle (effect, std::chrono::milliseconds (300));
                dispatch (effect, effEditClose);
            }
        }
        else
        {
            effect = library.create();
        }
        if (effect == nullptr)
        {
            std::cerr << "no instance\n";
            return 1;
        }
        if (handedOver)
            closeDuringProcess (effect);
        else
            close (effect);
        // A handed-over close runs on the plug-in's own message thread meanwhile.
        std::thread::id deleter;
        const auto giveUpAt = Clock::now() + std::chrono::seconds (5);
        while (! takeDeletion (effect, deleter) && Clock::now() < giveUpAt)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    const bool unloaded = library.unload();
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    const auto left = threadsBeside (hostThreads);
    std::cout << "library unloaded " << (unloaded ? "yes" : "no (kept loaded)") << "; threads left " << left.size() << "\n";
    for (const auto& name : left)
        std::cout << "thread \"" << name << "\"\n";
    std::cout << "exiting\n" << std::flush;
    return 0;
}

// A host that quits without closing (it returns from main, or a crash handler calls exit()): the
// instances, some with their windows, left open while audio plays, right after a change that keeps
// the plug-in's threads busy (every unit's type set, half the parameters set, or each window's
// instance asking for a settings save), and with another instance's close handed over or not.
// The exit comes back from main, or from another of the host's threads while the host goes on
// with its work: a worker restoring the instances' states back to back, or the GUI thread idling
// the windows.
int exitLeftOpen (const Library& library, const Options& options)
{
    const int instances = std::max (1, (int) options.number ("--instances", 1));
    const int windows = std::clamp ((int) options.number ("--windows", options.has ("--window") ? 1 : 0), 0, instances);
    const bool handedOver = options.has ("--handed-over");
    const auto after = options.get ("--after", "audio");
    const auto during = options.get ("--during", "nothing");
    const bool exitFromThread = options.get ("--exit-from", "main") == "thread";
    if (after != "audio" && after != "types" && after != "parameters" && after != "settings")
    {
        std::cerr << "--after takes audio, types, parameters or settings\n";
        return 2;
    }
    if (after == "settings" && windows == 0)
    {
        std::cerr << "--after settings needs a window\n";
        return 2;
    }
    if ((during != "nothing" && during != "restores" && during != "idle") || (during == "idle" && (windows == 0 || ! exitFromThread)))
    {
        std::cerr << "--during takes nothing, restores, or idle (with a window and --exit-from thread)\n";
        return 2;
    }
    // The plug-in's threads run on through the exit handlers: whatever they meet destroyed, they
    // meet before the process is gone.
    lingerAfterExitHandlers ((int) options.number ("--linger-ms", 500));
    std::thread ([] {}).join(); // a sanitizer's own thread starts at the first
    const auto hostThreads = threadIds();

    if (after == "settings")
    {
        // A size stored with a scale it does not have: each window's first size is kept a moment
        // after it opens, and that asks its instance for a save.
        const auto path = settingsPath();
        std::system (("mkdir -p '" + path.substr (0, path.rfind ('/')) + "'").c_str());
        std::ofstream (path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                                "  <VALUE name=\"window_width\" val=\"920\"/>\n"
                                "  <VALUE name=\"window_height\" val=\"536\"/>\n"
                                "  <VALUE name=\"window_scalefactor\" val=\"1.0\"/>\n</PROPERTIES>\n";
    }

    // Neither the host's windows nor the instances are ever closed: the exit comes with them open.
    struct Open
    {
        AEffect* effect = nullptr;
        HostWindow* window = nullptr;
    };
    std::vector<Open> open;
    for (int i = 0; i < instances; ++i)
    {
        Open made;
        if (i < windows)
        {
            made.window = new HostWindow (1150, 670);
            made.effect = createWithEditor (library, *made.window);
        }
        else
        {
            made.effect = library.create();
        }
        if (made.effect == nullptr)
        {
            std::cerr << "no instance\n";
            return 1;
        }
        open.push_back (made);
    }
    // Another instance, whose close is handed over just before the quit: the exit meets it
    // outstanding, or running on the plug-in's message thread.
    AEffect* other = handedOver ? library.create() : nullptr;
    if (handedOver && other == nullptr)
    {
        std::cerr << "no instance\n";
        return 1;
    }
    // The host's GUI thread: the windows' idle calls in turn, about every 10 ms.
    const auto idle = [&] (auto duration, auto done) {
        const auto end = Clock::now() + duration;
        while (Clock::now() < end && ! done())
        {
            for (const auto& each : open)
                if (each.window != nullptr)
                {
                    dispatch (each.effect, effEditIdle);
                    each.window->pumpEvents();
                }
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    };
    const auto never = [] { return false; };
    const auto savers = [&] {
        int count = 0;
        for (const auto& id : threadIds())
            count += hostThreads.count (id) == 0 && threadName (id) == "KW settings" ? 1 : 0;
        return count;
    };

    {
        std::atomic<bool> stop { false };
        std::vector<AEffect*> effects;
        for (const auto& each : open)
            effects.push_back (each.effect);
        auto audio = playAudio (effects, stop);
        idle (std::chrono::milliseconds (400), never);
        if (after == "types")
        {
            // Every unit's effect type, as a host's automation sets them: each a node to build,
            // each a change the processor's timer carries into its parameter tree.
            for (const auto& each : open)
                for (int index = 0; index < each.effect->numParams; ++index)
                {
                    char name[256] = {};
                    dispatch (each.effect, effGetParamName, index, 0, name);
                    if (std::string (name).find ("FxType") != std::string::npos)
                        each.effect->setParameter (each.effect, index, each.effect->getParameter (each.effect, index) < 0.5f ? 0.7f : 0.3f);
                }
        }
        else if (after == "parameters")
        {
            for (const auto& each : open)
                for (int index = 0; index < each.effect->numParams; index += 2)
                    each.effect->setParameter (each.effect, index, each.effect->getParameter (each.effect, index) < 0.5f ? 0.8f : 0.2f);
        }
        else if (after == "settings")
        {
            // Until every window has asked for its save: the last of them are still to be written.
            idle (std::chrono::seconds (10), [&] { return savers() >= windows; });
        }
        // The host's engine stops first; its GUI thread, the one that idled the windows, quits.
        stop.store (true);
        audio.join();
    }
    if (after == "settings")
        std::cout << "settings savers " << savers() << " of " << windows << "\n";
    // Only the other instance's process call may take the held answer to the transport question.
    if (other != nullptr)
        std::cout << "close handed over " << (closeDuringProcess (other) ? "yes" : "no") << "\n";

    if (during == "restores")
    {
        // Two states of each instance that differ, so that each restore has work to do, restored in
        // turn by a worker of the host's that the exit never stops; what it reads stays with it.
        struct Restored
        {
            AEffect* effect;
            std::vector<char> states[2];
        };
        auto& restored = *new std::vector<Restored>();
        for (const auto& each : open)
        {
            const auto text = textFromChunk (getChunk (each.effect));
            restored.push_back ({ each.effect, { chunkFromText (text),
                                                 chunkFromText (std::string (text).replace (text.find ("presetName=\""), 12,
                                                                                            "presetName=\"x")) } });
        }
        auto& restores = *new std::atomic<int> { 0 };
        std::thread ([&restored, &restores] {
            becomeHostThread();
            for (;;)
                for (const auto& each : restored)
                    setChunk (each.effect, each.states[restores.fetch_add (1) % 2]);
        }).detach();
        const auto giveUpAt = Clock::now() + std::chrono::seconds (5);
        while (restores.load() < 4 && Clock::now() < giveUpAt)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        std::cout << "restoring " << (restores.load() >= 4 ? "yes" : "no") << "\n";
    }

    const auto left = threadsBeside (hostThreads);
    std::cout << "threads at the exit " << left.size() << "\n";
    for (const auto& name : left)
        std::cout << "thread \"" << name << "\"\n";
    if (! exitFromThread)
    {
        std::cout << "exiting\n" << std::flush;
        // Back from main: the exit handlers and the library's statics go while the threads run.
        return 0;
    }
    // Another thread of the host's exits; this one, the GUI thread, goes on idling the windows
    // (--during idle) while it plays the master effect type's automation, so that they make and
    // paint a unit's panel, as a host does whose threads do not agree on its end; or it waits.
    const int automated = findParameter (open.front().effect, "Master FX FxType");
    std::thread ([] {
        std::cout << "exiting from another thread\n" << std::flush;
        std::exit (0);
    }).detach();
    for (int round = 0;; ++round)
    {
        if (during == "idle")
            for (const auto& each : open)
                if (each.window != nullptr)
                {
                    if (automated >= 0)
                        each.effect->setParameter (each.effect, automated, (float) (round % 10) / 10.0f);
                    dispatch (each.effect, effEditIdle);
                    each.window->pumpEvents();
                }
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
}
} // namespace barehost
