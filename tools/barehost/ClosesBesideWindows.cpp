// Instances made and closed on host worker threads while the host's GUI thread opens and idles
// windows of other instances. The plug-in's window and idle calls make the calling thread the
// process's message thread; a close on another thread must neither run beside them nor find
// itself the message thread after a window call of its own has ended. Two orders:
//   many          workers make and close instances (no window) while the GUI thread opens a
//                 second window and idles both
//   after-window  a worker closes an instance whose window is open, then closes another without
//                 one and restores a third, while the GUI thread idles a fourth's window that a
//                 restorer keeps busy
//   project       a project loaded and closed on a busy machine: workers make instances, each then
//                 processed on an audio thread of its own and closed by other workers, while the
//                 GUI thread opens and idles four windows; every creation and window call must be
//                 served, however long the queue for the message thread
//   stalled-idle  A and B with windows; B's restore runs in the GUI thread's idle call, in which
//                 the host holds the first automation notice for seconds; another thread closes A
//                 meanwhile, which is handed over; then the GUI thread makes no more idle calls
//                 (--then wait) or closes B at once (--then close)
// What goes wrong there is a data race inside the framework (which thread is the message thread),
// which ThreadSanitizer reports; every build checks that each instance was made and closed. The
// last two also count what is left once every instance is closed: a window of the plug-in's, or
// its timer, meter or message thread.
#include "BareHost.h"
#include "HostWindow.h"

#include <algorithm>
#include <deque>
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
    // The pause between rounds of idle calls: a host that idles its windows back to back leaves
    // other threads only the moments between its calls.
    std::chrono::microseconds gap { 1000 };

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
            std::this_thread::sleep_for (gap);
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
// What of the plug-in is left once every instance has closed, looked at until none is or the time
// is up: windows at the top of the display's tree beyond the ones there before (one moved out of
// the host's and never destroyed), and the threads that end with the last instance.
struct Leftovers
{
    int windows = 0;
    std::vector<std::string> threads;
    double afterMs = 0.0;
};

// The last window's meters tell the meter thread to leave and nobody waits for it (a window's close
// never waits for a thread): it ends once it is given a core, which on cores shared with busy
// loops took more than the moment a last close's leftovers are looked at. Given this long whatever
// the settle time; a thread told to leave that does not end is still found.
constexpr auto meterThreadLeaves = std::chrono::milliseconds (2000);

Leftovers leftAfterLastClose (int windowsBefore, std::chrono::milliseconds settle)
{
    const auto start = Clock::now();
    for (;;)
    {
        Leftovers left;
        left.windows = std::max (0, topLevelWindows() - windowsBefore);
        bool onlyTheMeterThread = left.windows == 0;
        for (const auto& id : threadIds())
            if (const auto name = threadName (id); name == "KW timers" || name == "KW meters" || name == "KW messages")
            {
                left.threads.push_back (name);
                onlyTheMeterThread = onlyTheMeterThread && name == "KW meters";
            }
        left.afterMs = millisecondsSince (start);
        if (left.windows == 0 && left.threads.empty())
            return left;
        const auto looked = Clock::now() - start;
        if (looked >= settle && ! (onlyTheMeterThread && looked < meterThreadLeaves))
            return left;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}

void report (const Leftovers& left)
{
    std::cout << "left after the last close: windows " << left.windows << ", threads " << left.threads.size();
    for (const auto& name : left.threads)
        std::cout << " [" << name << "]";
    std::cout << " (looked for " << left.afterMs << " ms)\n";
}

// An instance processed on an audio thread of its own, at about real time, until stopped. The thread
// keeps the entry point it was given: a host reads nothing of a closed instance.
class Player
{
public:
    explicit Player (AEffect* effectIn) : effect (effectIn)
    {
        audio = std::thread ([this, process = effect->processReplacing, numIn = effect->numInputs,
                              numOut = effect->numOutputs] {
            becomeHostThread();
            // Every channel the instance has, each its own buffer.
            std::vector<std::vector<float>> in ((size_t) numIn, std::vector<float> (512)), out ((size_t) numOut,
                                                                                             std::vector<float> (512));
            std::vector<float*> inputs, outputs;
            for (auto& channel : in)
            {
                for (int i = 0; i < 512; ++i)
                    channel[(size_t) i] = 0.25f * (float) ((i % 64) - 32) / 32.0f;
                inputs.push_back (channel.data());
            }
            for (auto& channel : out)
                outputs.push_back (channel.data());
            while (! stop.load())
            {
                process (effect, inputs.data(), outputs.data(), 512);
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            }
        });
    }

    ~Player()
    {
        stop.store (true);
        audio.join();
    }

    AEffect* const effect;

private:
    std::atomic<bool> stop { false };
    std::thread audio;
};

int project (const Library& library, const Options& options)
{
    const int threads = (int) options.number ("--threads", 4);
    const int instances = (int) options.number ("--instances", 32);
    const int rounds = (int) options.number ("--rounds", 2);
    const int editors = (int) options.number ("--editors", 4);
    const auto settle = std::chrono::milliseconds ((int) options.number ("--settle-ms", 1000));
    gui.gap = std::chrono::microseconds ((int) options.number ("--idle-gap-us", 1000));
    const int windowsBefore = topLevelWindows();

    int refusedCreations = 0, refusedWindows = 0, leftovers = 0;
    double longestCreationMs = 0.0;
    for (int round = 0; round < rounds; ++round)
    {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::unique_ptr<Player>> toClose;
        int creatorsLeft = threads;
        std::atomic<int> refused { 0 }, closed { 0 };
        std::atomic<double> longestMs { 0.0 };

        std::vector<std::thread> creators, closers;
        for (int t = 0; t < threads; ++t)
            creators.emplace_back ([&, t] {
                becomeHostThread();
                for (int i = t; i < instances; i += threads)
                {
                    const auto start = Clock::now();
                    auto* effect = library.create();
                    const auto ms = millisecondsSince (start);
                    for (auto longest = longestMs.load(); ms > longest && ! longestMs.compare_exchange_weak (longest, ms);)
                    {
                    }
                    if (effect == nullptr)
                    {
                        refused.fetch_add (1);
                        continue;
                    }
                    auto player = std::make_unique<Player> (effect);
                    const std::lock_guard<std::mutex> hold (mutex);
                    toClose.push_back (std::move (player));
                    changed.notify_all();
                }
                const std::lock_guard<std::mutex> hold (mutex);
                --creatorsLeft;
                changed.notify_all();
            });
        // Closed by other threads than their makers', while their audio still runs.
        for (int t = 0; t < 2; ++t)
            closers.emplace_back ([&] {
                becomeHostThread();
                for (;;)
                {
                    std::unique_ptr<Player> player;
                    {
                        std::unique_lock<std::mutex> hold (mutex);
                        changed.wait (hold, [&] { return ! toClose.empty() || creatorsLeft == 0; });
                        if (toClose.empty())
                            return;
                        player = std::move (toClose.front());
                        toClose.pop_front();
                    }
                    std::this_thread::sleep_for (std::chrono::milliseconds (20));
                    close (player->effect);
                    closed.fetch_add (1);
                }
            });

        // The GUI thread opens its windows one after another, idling the open ones in between.
        std::vector<std::unique_ptr<HostWindow>> windows;
        std::vector<std::unique_ptr<Player>> windowed;
        std::vector<std::pair<AEffect*, HostWindow*>> open;
        for (int e = 0; e < editors; ++e)
        {
            windows.push_back (std::make_unique<HostWindow> (1150, 670));
            auto* effect = library.create();
            if (effect == nullptr)
            {
                refused.fetch_add (1);
                continue;
            }
            windowed.push_back (std::make_unique<Player> (effect));
            if (gui.call (effect, effEditOpen, (void*) windows.back()->id()) == 0)
                ++refusedWindows;
            else
                open.emplace_back (effect, windows.back().get());
            gui.idle (open, std::chrono::milliseconds (30));
        }
        for (auto& creator : creators)
            creator.join();
        while (closed.load() + refused.load() < instances + editors - (int) windowed.size())
            gui.idle (open, std::chrono::milliseconds (20));
        for (auto& closer : closers)
            closer.join();
        gui.idle (open, std::chrono::milliseconds (50));

        for (auto& player : windowed)
        {
            gui.call (player->effect, effEditClose);
            close (player->effect);
        }
        windowed.clear();
        windows.clear();

        const auto left = leftAfterLastClose (windowsBefore, settle);
        refusedCreations += refused.load();
        longestCreationMs = std::max (longestCreationMs, longestMs.load());
        leftovers += left.windows + (int) left.threads.size();
        std::cout << "round " << round << ": refused creations " << refused.load() << ", longest creation "
                  << longestMs.load() << " ms; ";
        report (left);
    }
    std::cout << "refused creations " << refusedCreations << " of " << rounds * (instances + editors)
              << ", refused window opens " << refusedWindows << " of " << rounds * editors
              << ", longest creation " << longestCreationMs << " ms\n"
              << "left after the last closes: " << leftovers << "\n";
    return 0;
}

// The host's answer to the plug-in, which holds the first automation notice after it is armed, as a
// host whose automation recorder waits on a lock of its own.
std::atomic<bool> holdNextAutomate { false };
std::atomic<bool> holdingAutomate { false };
std::atomic<bool> heldAutomate { false };
std::atomic<Clock::rep> holdBegan { 0 };
std::atomic<int> automateHoldMs { 3000 };

VstIntPtr VSTCALLBACK stallingHost (AEffect*, int opcode, int, VstIntPtr, void*, float)
{
    if (opcode == audioMasterAutomate && holdNextAutomate.exchange (false))
    {
        holdBegan.store (Clock::now().time_since_epoch().count());
        holdingAutomate.store (true);
        std::this_thread::sleep_for (std::chrono::milliseconds (automateHoldMs.load()));
        holdingAutomate.store (false);
        heldAutomate.store (true);
    }
    return plainAnswer (opcode);
}

int stalledIdle (const Library& library, const Options& options)
{
    const int rounds = (int) options.number ("--rounds", 2);
    const bool closeAtOnce = options.get ("--then", "wait") == "close";
    const auto quiet = std::chrono::milliseconds ((int) options.number ("--quiet-ms", 1000));
    const auto settle = std::chrono::milliseconds ((int) options.number ("--settle-ms", 1000));
    automateHoldMs.store ((int) options.number ("--hold-ms", 3000));
    const bool createDuringHold = options.has ("--create-during-hold");
    const int windowsBefore = topLevelWindows();
    const auto idsBefore = topLevelWindowIds();

    int notDeletedInQuiet = 0, leftovers = 0;
    for (int round = 0; round < rounds; ++round)
    {
        auto windowA = std::make_unique<HostWindow> (1150, 670);
        auto windowB = std::make_unique<HostWindow> (1150, 670);
        auto* a = createWithEditor (library, *windowA);
        auto* b = library.create (stallingHost);
        if (a == nullptr || b == nullptr || gui.call (b, effEditOpen, (void*) windowB->id()) == 0)
        {
            std::cerr << "round " << round << ": no instance or window\n";
            return 1;
        }
        gui.idle ({ { a, windowA.get() }, { b, windowB.get() } }, std::chrono::milliseconds (200));
        const auto state = stateWithManyChanges (b);
        // What putting B's state back announced has reached the host before the notice that is held.
        gui.idle ({ { a, windowA.get() }, { b, windowB.get() } }, std::chrono::milliseconds (300));

        heldAutomate.store (false);
        holdNextAutomate.store (true);
        std::thread restorer ([&] {
            becomeHostThread();
            setChunk (b, state);
        });
        double closeMs = -1.0;
        std::thread closer ([&] {
            becomeHostThread();
            const auto giveUpAt = Clock::now() + std::chrono::seconds (20);
            while (! holdingAutomate.load() && Clock::now() < giveUpAt)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
            const auto start = Clock::now();
            dispatch (a, effClose);
            closeMs = millisecondsSince (start);
        });
        // A creation while the idle call is held: the holder is stuck (it uses no processor time),
        // so the creation may be refused, but only after the owner's limit for a stuck holder.
        AEffect* loaded = nullptr;
        double loadMs = -1.0;
        std::thread loader ([&] {
            if (! createDuringHold)
                return;
            becomeHostThread();
            const auto giveUpAt = Clock::now() + std::chrono::seconds (20);
            while (! holdingAutomate.load() && Clock::now() < giveUpAt)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            loaded = library.create();
            // From when the host began to hold its callback: the holder is stuck from then on.
            loadMs = millisecondsSince (Clock::time_point (Clock::duration (holdBegan.load())));
        });
        // B's idle calls until the one that runs the restore, and is held in it, has returned.
        const auto giveUpAt = Clock::now() + std::chrono::seconds (20);
        while (Clock::now() < giveUpAt && ! heldAutomate.load())
        {
            gui.call (b, effEditIdle);
            windowB->pumpEvents();
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        const bool held = heldAutomate.load();
        restorer.join();
        closer.join();
        loader.join();
        if (loaded != nullptr)
            close (loaded);
        // As a host does: its window for A goes once A's close has returned.
        windowA.reset();

        std::thread::id deletedOn;
        bool deletedInQuiet = true;
        if (! closeAtOnce)
        {
            // Looked for until the quiet time is over, not only at its end: on busy cores the
            // parked thread is given long, and the run need not wait for all of it.
            const auto quietEnd = Clock::now() + quiet;
            while (! (deletedInQuiet = takeDeletion (a, deletedOn)) && Clock::now() < quietEnd)
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            notDeletedInQuiet += deletedInQuiet ? 0 : 1;
        }
        gui.call (b, effEditClose);
        // Whether B's close found A's handed-over close still to run, and how long it took.
        std::thread::id aDeletedOn;
        const bool aDeletedBeforeLastClose = closeAtOnce ? takeDeletion (a, aDeletedOn) : deletedInQuiet;
        const auto lastCloseStart = Clock::now();
        close (b);
        const double lastCloseMs = millisecondsSince (lastCloseStart);
        windowB.reset();

        const auto left = leftAfterLastClose (windowsBefore, settle);
        leftovers += left.windows + (int) left.threads.size();
        std::cout << "round " << round << ": " << (held ? "idle call held" : "no idle call held")
                  << ", A's close returned after " << closeMs << " ms, B's after " << lastCloseMs << " ms (A deleted "
                  << (aDeletedBeforeLastClose ? "before it)" : "after it began)");
        if (! closeAtOnce)
            std::cout << ", A deleted without another idle call: " << (deletedInQuiet ? "yes" : "no");
        if (createDuringHold)
            std::cout << ", creation during the held idle call " << (loaded != nullptr ? "made" : "refused") << " "
                      << loadMs << " ms after the host began to hold its callback";
        std::cout << "; ";
        report (left);
        // What a window left is, and whether it goes later: a late one, or one nothing ends.
        for (const auto id : left.windows > 0 ? topLevelWindowIds() : std::vector<unsigned long> {})
            if (std::find (idsBefore.begin(), idsBefore.end(), id) == idsBefore.end())
                std::cout << "left window " << id << ": " << describeWindow (id) << "; "
                          << goneWithin (id, std::chrono::milliseconds (5000)) << "\n";
        if (! held)
            return 1;
    }
    std::cout << "handed-over closes not finished without idle calls: " << notDeletedInQuiet << " of "
              << (closeAtOnce ? 0 : rounds) << "\n"
              << "left after the last closes: " << leftovers << "\n";
    return 0;
}
} // namespace

int closesBesideWindows (const Library& library, const Options& options)
{
    const auto order = options.get ("--order", "many");
    if (order == "after-window")
        return afterWindow (library, options);
    if (order == "project")
        return project (library, options);
    if (order == "stalled-idle")
        return stalledIdle (library, options);
    return manyInstances (library, options);
}
} // namespace barehost
