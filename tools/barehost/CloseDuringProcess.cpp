// effClose while the host's audio thread is inside a process call that waits in a host callback
// (the host's transport lock held by its GUI for seconds): the close stops waiting and returns,
// and the instance is deleted later. The audio thread must never be the one to delete it, nor to
// wait or lock for it: the plug-in names the thread that deleted each instance.
// With --window the instance's editor is open in a window of the host's when the GUI thread
// closes it; the host destroys that window right after the close and has no other window to idle.
#include "BareHost.h"
#include "HostWindow.h"

#include <iostream>
#include <memory>
#include <thread>

namespace barehost
{
int closeDuringProcess (const Library& library, const Options& options)
{
    const int rounds = (int) options.number ("--rounds", 2);
    const int holdMs = (int) options.number ("--hold-ms", 3500);
    const bool withWindow = options.has ("--window");
    int onAudioThread = 0;

    for (int round = 0; round < rounds; ++round)
    {
        std::unique_ptr<HostWindow> window;
        AEffect* effect = nullptr;
        if (withWindow)
        {
            window = std::make_unique<HostWindow> (1150, 670);
            effect = createWithEditor (library, *window);
            if (effect != nullptr)
                window->idle (effect, std::chrono::milliseconds (200));
        }
        else
        {
            effect = library.create();
        }
        if (effect == nullptr)
        {
            std::cerr << "round " << round << ": no instance\n";
            return 1;
        }
        // The audio thread keeps the entry point it took, as hosts do, and goes on after the close.
        const auto process = effect->processReplacing;
        const int numInputs = effect->numInputs, numOutputs = effect->numOutputs;
        std::atomic<bool> stop { false };
        std::thread::id audioThread;
        std::thread audio ([&] {
            audioThread = std::this_thread::get_id();
            std::vector<std::vector<float>> in ((size_t) numInputs, std::vector<float> (512, 0.1f));
            std::vector<std::vector<float>> out ((size_t) numOutputs, std::vector<float> (512, 0.0f));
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
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        // Held for the whole time, not released: the close must return while the call is inside.
        holdNextTimeQuery (holdMs);
        if (! waitUntilTimeQueryHeld (5000))
        {
            std::cerr << "round " << round << ": no process call waited in the host's callback\n";
            stop.store (true);
            audio.join();
            return 1;
        }

        const auto start = Clock::now();
        dispatch (effect, effClose);
        const double closeMs = millisecondsSince (start);
        window.reset();

        // The held call returns, and the audio thread goes on calling: the deletion comes meanwhile.
        std::thread::id deleter;
        bool deleted = false;
        const auto giveUpAt = Clock::now() + std::chrono::milliseconds (holdMs + 3000);
        while (! (deleted = takeDeletion (effect, deleter)) && Clock::now() < giveUpAt)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        stop.store (true);
        audio.join();
        if (! deleted)
        {
            std::cout << "round " << round << ": the instance was never deleted\n";
            return 3;
        }
        const bool byAudio = deleter == audioThread;
        onAudioThread += byAudio ? 1 : 0;
        std::cout << "round " << round << ": close returned after " << closeMs << " ms, deleted on "
                  << (byAudio ? "the audio thread" : "another thread") << "\n";
    }
    std::cout << "instances deleted on the audio thread: " << onAudioThread << " of " << rounds << "\n";
    return onAudioThread == 0 ? 0 : 3;
}
} // namespace barehost
