// A loader's order: instance A's window is open, so the process's message thread runs only inside
// the host's window and idle calls, and a host worker restores instance B, which has no window,
// while the host's GUI thread waits for that worker. The restore can be applied only in the GUI
// thread's next idle call: it must return at once, and a save right after it answers with it.
#include "BareHost.h"
#include "HostWindow.h"

#include <iostream>
#include <thread>

namespace barehost
{
namespace
{
// The host's view of the instance's parameters: a save of B from this thread would wait.
std::vector<float> parameters (AEffect* effect)
{
    std::vector<float> values;
    for (int i = 0; i < effect->numParams; ++i)
        values.push_back (effect->getParameter (effect, i));
    return values;
}
} // namespace

int restoreBesideWindow (const Library& library, const Options& options)
{
    const int rounds = (int) options.number ("--rounds", 3);

    HostWindow windowA (1150, 670);
    auto* a = createWithEditor (library, windowA);
    auto* b = library.create();
    if (a == nullptr || b == nullptr)
    {
        std::cerr << "no instance\n";
        return 1;
    }
    windowA.idle (a, std::chrono::milliseconds (300));

    // A's state, as saved: a save of B would wait for the message thread as a restore does, and
    // leave B's message thread behind, after which nothing of B waits.
    const auto text = textFromChunk (getChunk (a));

    double longestMs = 0.0;
    int answered = 0, applied = 0;
    for (int round = 0; round < rounds; ++round)
    {
        const auto name = "restored " + std::to_string (round);
        const auto restored = withValue (withValue (text, "presetName", name), "low_bandctrl_in", round % 2 == 0 ? "0.25" : "0.75");
        const auto before = parameters (b);

        // The GUI thread waits for its worker, making no idle call meanwhile.
        double restoreMs = 0.0;
        bool saveAnswers = false;
        std::thread worker ([&] {
            becomeHostThread();
            const auto start = Clock::now();
            setChunk (b, chunkFromText (restored));
            restoreMs = millisecondsSince (start);
            saveAnswers = textFromChunk (getChunk (b)).find (name) != std::string::npos;
        });
        worker.join();

        // Then the GUI thread idles the open window, which applies the restore.
        windowA.idle (a, std::chrono::milliseconds (100));
        const bool isApplied = parameters (b) != before;
        longestMs = std::max (longestMs, restoreMs);
        answered += saveAnswers ? 1 : 0;
        applied += isApplied ? 1 : 0;
        std::cout << "round " << round << ": restore returned after " << restoreMs << " ms, the next save answers with it "
                  << (saveAnswers ? "yes" : "no") << ", applied after idle calls " << (isApplied ? "yes" : "no") << "\n";
    }

    dispatch (a, effEditClose);
    close (a);
    close (b);
    std::cout << "longest restore " << longestMs << " ms, saves answering with it " << answered << " of " << rounds
              << ", applied " << applied << " of " << rounds << "\n";
    return 0;
}
} // namespace barehost
