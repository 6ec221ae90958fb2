// effClose on the host's main thread while another host thread is inside a call of the same
// instance: a DAW that loads a project on a worker thread while the user removes the plug-in.
#include "BareHost.h"
#include "HostWindow.h"

#include <iostream>
#include <random>
#include <thread>

namespace barehost
{
namespace
{
// A valid state made long: the plug-in's own state with room to spare inside its root element,
// so that reading it keeps the restoring thread busy while the close comes.
std::vector<char> longState (AEffect* effect, size_t bytes)
{
    auto text = textFromChunk (getChunk (effect));
    const auto end = text.rfind ("/>");
    if (end == std::string::npos)
        return {};
    text.insert (end, std::string (bytes > text.size() ? bytes - text.size() : 0, ' '));
    return chunkFromText (text);
}

// One call of the given kind, made through the entry points the host took at creation: a host
// keeps those, so a call that comes after the close still lands in the plug-in's code.
using Dispatcher = AEffectDispatcherProc;
using SetParameter = AEffectSetParameterProc;

void callOnce (const std::string& kind, AEffect* effect, Dispatcher dispatcher, SetParameter setParameter,
               std::vector<char>& chunk, long long windowId)
{
    if (kind == "setchunk")
        dispatcher (effect, effSetChunk, 0, (VstIntPtr) chunk.size(), chunk.data(), 0.0f);
    else if (kind == "getchunk")
    {
        void* data = nullptr;
        dispatcher (effect, effGetChunk, 0, 0, &data, 0.0f);
    }
    else if (kind == "mains")
    {
        dispatcher (effect, effMainsChanged, 0, 0, nullptr, 0.0f);
        dispatcher (effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    }
    else if (kind == "setparam")
        setParameter (effect, 0, 0.25f);
    else if (kind == "edit")
    {
        dispatcher (effect, effEditOpen, 0, 0, (void*) windowId, 0.0f);
        dispatcher (effect, effEditClose, 0, 0, nullptr, 0.0f);
    }
}
} // namespace

int closeDuringCalls (const Library& library, const Options& options)
{
    const int rounds = (int) options.number ("--rounds", 15);
    const auto kind = options.get ("--call", "setchunk");
    const size_t stateBytes = (size_t) options.number ("--state-mb", 4.0) * 1000 * 1000;
    // Calls of this kind the worker makes after the close has begun, through the kept entry points.
    const int callsAfter = (int) options.number ("--calls-after", 3);
    std::mt19937 random (7);
    // The editor's calls need a window of the host's to open in.
    const HostWindow window (kind == "edit" ? 1150 : 0, kind == "edit" ? 670 : 0);
    if (kind == "edit" && ! window.isOpen())
    {
        std::cerr << "no X display\n";
        return 1;
    }

    for (int round = 0; round < rounds; ++round)
    {
        auto* effect = library.create();
        if (effect == nullptr)
        {
            std::cerr << "round " << round << ": no instance\n";
            return 1;
        }
        auto chunk = longState (effect, kind == "setchunk" ? stateBytes : 0);
        const Dispatcher dispatcher = effect->dispatcher;
        const SetParameter setParameter = effect->setParameter;

        std::atomic<bool> closing { false };
        std::atomic<bool> started { false };
        std::thread worker ([&] {
            becomeHostThread();
            started.store (true);
            // Calls in flight when the close comes, then a few that arrive during or after it.
            int after = 0;
            while (after < callsAfter)
            {
                const bool wasClosing = closing.load();
                callOnce (kind, effect, dispatcher, setParameter, chunk, window.id());
                if (wasClosing)
                    ++after;
            }
        });
        while (! started.load())
            std::this_thread::yield();
        std::this_thread::sleep_for (std::chrono::microseconds (std::uniform_int_distribution<int> (0, 20000) (random)));

        const auto start = Clock::now();
        closing.store (true);
        dispatch (effect, effClose);
        const double closeMs = millisecondsSince (start);
        worker.join();
        std::cout << "round " << round << ": close returned after " << closeMs << " ms\n";
    }
    std::cout << "closed " << rounds << " instances during " << kind << " calls\n";
    return 0;
}
} // namespace barehost
