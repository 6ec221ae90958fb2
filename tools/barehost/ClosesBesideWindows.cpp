// Instances made and closed on host worker threads while the host's GUI thread opens and idles
// windows of other instances. The plug-in's window and idle calls make the calling thread the
// process's message thread; a close on another thread must neither run beside them nor find
// itself the message thread after a window call of its own has ended. Two orders:
//   many          workers make and close instances (no window) while the GUI thread opens a
//                 second window and idles both
//   after-window  a worker closes an instance whose window is open, then closes another without
//                 one and restores a third, while the GUI thread idles a fourth's window that a
//                 restorer keeps busy
// What goes wrong there is a data race inside the framework (which thread is the message thread),
// which ThreadSanitizer reports; every build checks that each instance was made and closed.
#include "BareHost.h"
#include "HostWindow.h"

#include <iostream>
#include <memory>
#include <thread>

namespace barehost
{
namespace
{
// The host's GUI thread: window and idle calls.
struct GuiThread
{
    VstIntPtr call (AEffect* effect, int opcode, void* ptr = nullptr)
    {
        return dispatch (effect, opcode, 0, 0, ptr);
    }

    void idle (const std::vector<std::pair<AEffect*, HostWindow*>>& windows, std::chrono::milliseconds duration)
    {
        const auto end = Clock::now() + duration;
        while (Clock::now() < end)
        {
            for (const auto& [effect, window] : windows)
            {
                call (effect, effEditIdle);
                window->pumpEvents();
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }
};

GuiThread gui;

int manyInstances (const Library& library, const Options& options)
{
    const int threads = (int) options.number ("--threads", 4);
    const int instances = (int) options.number ("--instances", 16);
    HostWindow first (1150, 670), second (1150, 670);
    auto* a = createWithEditor (library, first);
    if (a == nullptr)
        return 1;

    std::atomic<int> made { 0 }, closed { 0 }, failed { 0 };
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([&, t] {
            becomeHostThread();
            for (int i = t; i < instances; i += threads)
            {
                auto* effect = library.create();
                if (effect == nullptr)
                {
                    failed.fetch_add (1);
                    continue;
                }
                made.fetch_add (1);
                std::this_thread::sleep_for (std::chrono::milliseconds (5 * (i % 4)));
                close (effect);
                closed.fetch_add (1);
            }
        });

    gui.idle ({ { a, &first } }, std::chrono::milliseconds (40));
    auto* b = createWithEditor (library, second);
    if (b == nullptr)
    {
        std::cerr << "the second window's instance could not be made\n";
        for (auto& worker : workers)
            worker.join();
        return 1;
    }
    while (closed.load() + failed.load() < instances)
        gui.idle ({ { a, &first }, { b, &second } }, std::chrono::milliseconds (20));
    for (auto& worker : workers)
        worker.join();
    gui.idle ({ { a, &first }, { b, &second } }, std::chrono::milliseconds (100));

    gui.call (a, effEditClose);
    gui.call (b, effEditClose);
    close (a);
    close (b);
    std::cout << "made and closed " << closed.load() << " of " << instances << " instances on " << threads
              << " threads beside two windows\n";
    return failed.load() == 0 ? 0 : 1;
}

int afterWindow (const Library& library, const Options& options)
{
    const int rounds = (int) options.number ("--rounds", 4);
    HostWindow windowB (1150, 670);
    auto* b = createWithEditor (library, windowB);
    if (b == nullptr)
        return 1;
    gui.idle ({ { b, &windowB } }, std::chrono::milliseconds (200));

    const auto state = getChunk (b);
    std::atomic<bool> stop { false };
    std::thread restorer ([&] {
        becomeHostThread();
        while (! stop.load())
        {
            setChunk (b, state);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    for (int round = 0; round < rounds; ++round)
    {
        auto windowA = std::make_unique<HostWindow> (1150, 670);
        auto* a = createWithEditor (library, *windowA);
        auto* c = library.create();
        auto* d = library.create();
        if (a == nullptr || c == nullptr || d == nullptr)
        {
            std::cerr << "round " << round << ": no instance\n";
            stop.store (true);
            restorer.join();
            return 1;
        }
        gui.idle ({ { a, windowA.get() }, { b, &windowB } }, std::chrono::milliseconds (100));

        std::atomic<bool> done { false };
        std::thread worker ([&] {
            becomeHostThread();
            dispatch (a, effClose);
            close (c);
            setChunk (d, state);
            setChunk (d, state);
            done.store (true);
        });
        while (! done.load())
            gui.idle ({ { b, &windowB } }, std::chrono::milliseconds (5));
        worker.join();
        gui.idle ({ { b, &windowB } }, std::chrono::milliseconds (30));
        windowA.reset();
        close (d);
        std::cout << "round " << round << ": closed a window's instance, then one without\n";
    }
    std::cout << "closed " << rounds << " windows' instances, each followed by one without\n";

    stop.store (true);
    restorer.join();
    gui.call (b, effEditClose);
    close (b);
    return 0;
}
} // namespace

int closesBesideWindows (const Library& library, const Options& options)
{
    const auto order = options.get ("--order", "many");
    return order == "after-window" ? afterWindow (library, options) : manyInstances (library, options);
}
} // namespace barehost
