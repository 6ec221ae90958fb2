// A DAW's quit: its last instances closed, it unloads the library and exits the usual way (its
// own exit handlers and statics go then). Whatever the plug-in leaves behind at the unload (a
// thread still running, a handler the process or the X library calls later, an X connection, an
// exit handler) is met after its code is gone. With --window the instance's editor was open and
// idled; with --handed-over its close was handed to the message thread (a process call held in
// the host's callback), after which the plug-in keeps itself loaded for good.
#include "BareHost.h"
#include "HostWindow.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>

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

// The host's audio thread, a block about every 2 ms until stopped. It keeps the entry point and
// the channels it read before it started, as hosts do: the instance may be deleted meanwhile.
std::thread playAudio (AEffect* effect, const std::atomic<bool>& stop)
{
    const auto process = effect->processReplacing;
    const auto numInputs = (size_t) effect->numInputs, numOutputs = (size_t) effect->numOutputs;
    return std::thread ([effect, process, numInputs, numOutputs, &stop] {
        std::vector<std::vector<float>> in (numInputs, std::vector<float> (512, 0.1f));
        std::vector<std::vector<float>> out (numOutputs, std::vector<float> (512, 0.0f));
        std::vector<float*> inputs, outputs;
        for (auto& channel : in)
            inputs.push_back (channel.data());
        for (auto& channel : out)
            outputs.push_back (channel.data());
        while (! stop.load())
        {
            process (effect, inputs.data(), outputs.data(), 512);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });
}

// A close of an instance whose process call waits in the host's callback: handed over. False when
// no process call asked in time, and the close was a plain one.
bool closeDuringProcess (AEffect* effect)
{
    std::atomic<bool> stop { false };
    auto audio = playAudio (effect, stop);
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

int exitLeftOpen (const Library& library, const Options& options)
{
    const bool withWindow = options.has ("--window");
    const bool handedOver = options.has ("--handed-over");
    std::thread ([] {}).join(); // a sanitizer's own thread starts at the first
    const auto hostThreads = threadIds();

    // Neither the host's window nor the instance is ever closed: the exit comes with both open.
    HostWindow* window = withWindow ? new HostWindow (1150, 670) : nullptr;
    AEffect* effect = withWindow ? createWithEditor (library, *window) : library.create();
    // Another instance, whose close is handed over just before the quit: the exit meets it
    // outstanding, or running on the plug-in's message thread.
    AEffect* other = handedOver ? library.create() : nullptr;
    if (effect == nullptr || (handedOver && other == nullptr))
    {
        std::cerr << "no instance\n";
        return 1;
    }
    const auto idle = [&] (int ms) {
        if (window != nullptr)
            window->idle (effect, std::chrono::milliseconds (ms));
        else
            std::this_thread::sleep_for (std::chrono::milliseconds (ms));
    };

    {
        std::atomic<bool> stop { false };
        auto audio = playAudio (effect, stop);
        idle (400);
        // The host's engine stops first; its GUI thread, the one that idled the window, quits.
        stop.store (true);
        audio.join();
    }
    // Only the other instance's process call may take the held answer to the transport question.
    if (other != nullptr)
        std::cout << "close handed over " << (closeDuringProcess (other) ? "yes" : "no") << "\n";

    const auto left = threadsBeside (hostThreads);
    std::cout << "threads at the exit " << left.size() << "\n";
    for (const auto& name : left)
        std::cout << "thread \"" << name << "\"\n";
    std::cout << "exiting\n" << std::flush;
    std::exit (0);
}
} // namespace barehost
