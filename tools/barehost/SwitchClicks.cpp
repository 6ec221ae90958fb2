// A host switching an instance off and on (effMainsChanged) or in and out of its bypass
// (effSetBypass) while a sine plays through it: the output around every switch against the steady
// output just before it. Between blocks on the audio thread, as a DAW's deactivate and bypass
// buttons do, or from another thread while the audio thread is inside a process call.
#include "BareHost.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <thread>

namespace barehost
{
namespace
{
constexpr double rate = 48000.0;
constexpr int numInputs = 3; // the stereo main input and the side-chain
constexpr int blockSize = 256;
constexpr int blocksPer50Ms = (int) (0.05 * rate) / blockSize + 1;

// The sine in, every block's output kept for the measure afterwards.
class Player
{
public:
    Player (AEffect* effectIn, double frequencyIn) : effect (effectIn), frequency (frequencyIn)
    {
        for (auto& channel : in)
            channel.assign (blockSize, 0.0f);
        out.assign ((size_t) effect->numOutputs, std::vector<float> (blockSize, 0.0f));
        for (int i = 0; i < numInputs; ++i)
            inPointers[i] = in[(size_t) i].data();
        for (auto& channel : out)
            outPointers.push_back (channel.data());
    }

    // One block; its largest output magnitude is kept.
    void play()
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto sample = (float) (0.5 * std::sin (2.0 * M_PI * frequency * (double) (position + i) / rate));
            in[0][(size_t) i] = sample;
            in[1][(size_t) i] = sample;
            in[2][(size_t) i] = 0.0f;
        }
        position += blockSize;
        effect->processReplacing (effect, inPointers, outPointers.data(), blockSize);
        float peak = 0.0f;
        for (const auto& channel : out)
            for (const auto sample : channel)
                peak = std::max (peak, std::isfinite (sample) ? std::abs (sample) : 1.0e9f);
        if (peaks.size() < peaks.capacity())
            peaks.push_back (peak);
        played.fetch_add (1);
    }

    // The host plays on without the instance: the signal moves on.
    void skip (int samples) { position += samples; }

    std::vector<float> peaks; // one a block; reserved before the audio thread starts
    std::atomic<int> played { 0 };

private:
    AEffect* effect;
    double frequency;
    long long position = 0;
    std::vector<float> in[numInputs];
    std::vector<std::vector<float>> out;
    float* inPointers[numInputs] {};
    std::vector<float*> outPointers;
};

// Blocks of one round: the switch that turns the instance off (or bypasses it) lands at block
// off, the one that turns it on again at block on.
struct Round
{
    int off = 0;
    int on = 0;
};

float peakOver (const std::vector<float>& peaks, int from, int to)
{
    float peak = 0.0f;
    for (int b = std::max (0, from); b < std::min (to, (int) peaks.size()); ++b)
        peak = std::max (peak, peaks[(size_t) b]);
    return peak;
}

void waitForBlocks (const Player& player, int count)
{
    while (player.played.load() < count)
        std::this_thread::yield();
}

// The switch from another thread while the audio thread is held inside a process call (in the
// host's time query, until released); the number of the first block after the held one, or -1
// when no process call could be held.
int switchInside (AEffect* effect, const Player& player, int opcode, int value)
{
    holdNextTimeQuery (2000);
    if (! waitUntilTimeQueryHeld (5000))
        return -1;
    const int next = player.played.load() + 1;
    std::thread other ([&] { dispatch (effect, opcode, 0, value); });
    std::this_thread::sleep_for (std::chrono::milliseconds (3));
    releaseTimeQuery();
    other.join();
    return next;
}
} // namespace

int switchClicks (const Library& library, const Options& options)
{
    const auto kind = options.get ("--switch", "mains");
    const bool inside = options.has ("--inside");
    const double frequency = options.number ("--frequency", 1000.0);
    const int rounds = (int) options.number ("--rounds", 20);
    if (kind != "mains" && kind != "bypass")
    {
        std::cerr << "--switch is mains or bypass\n";
        return 2;
    }
    const int opcode = kind == "mains" ? effMainsChanged : effSetBypass;
    const int offValue = kind == "mains" ? 0 : 1;

    setStreamFormat (rate, blockSize);
    auto* effect = library.create();
    if (effect == nullptr)
    {
        std::cerr << "no instance\n";
        return 1;
    }

    Player player (effect, frequency);
    const int warmUpBlocks = 4 * blocksPer50Ms;
    const int steadyBlocks = 3 * blocksPer50Ms;
    player.peaks.reserve (200000);
    std::vector<Round> switches;

    if (! inside)
    {
        for (int b = 0; b < warmUpBlocks; ++b)
            player.play();
        for (int round = 0; round < rounds; ++round)
        {
            for (int b = 0; b < steadyBlocks; ++b)
                player.play();
            Round r;
            r.off = (int) player.peaks.size();
            dispatch (effect, opcode, 0, offValue);
            // Off, the host leaves the instance out (and the signal moves on); bypassed, it goes
            // on calling it. Each round a different stretch, so the sine comes back at another
            // phase.
            const int gap = 2400 + 337 * round;
            if (kind == "mains")
                player.skip (gap);
            else
                for (int b = 0; b < gap / blockSize + 1; ++b)
                    player.play();
            r.on = (int) player.peaks.size();
            dispatch (effect, opcode, 0, 1 - offValue);
            switches.push_back (r);
        }
        for (int b = 0; b < blocksPer50Ms; ++b)
            player.play();
    }
    else
    {
        std::atomic<bool> stop { false };
        std::thread audio ([&] {
            // Faster than real time, but paced as an audio thread is: not thousands of silent
            // blocks while the other thread switches.
            while (! stop.load())
            {
                player.play();
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
        });
        waitForBlocks (player, warmUpBlocks);
        for (int round = 0; round < rounds; ++round)
        {
            waitForBlocks (player, player.played.load() + steadyBlocks);
            Round r;
            r.off = switchInside (effect, player, opcode, offValue);
            waitForBlocks (player, player.played.load() + 2 * blocksPer50Ms + round % 7);
            r.on = player.played.load();
            // Switched off, no process call reaches the framework to be held in: the switch-on
            // comes from this thread while the audio thread goes on.
            if (kind == "mains")
                dispatch (effect, opcode, 0, 1);
            else
                r.on = switchInside (effect, player, opcode, 0);
            if (r.off < 0 || r.on < 0)
                break;
            switches.push_back (r);
        }
        waitForBlocks (player, player.played.load() + blocksPer50Ms);
        stop.store (true);
        audio.join();
        if ((int) switches.size() < rounds)
        {
            std::cerr << "round " << switches.size() << ": no process call waited in the host's callback\n";
            return 1;
        }
    }

    // Against the steady output just before each switch-off: the largest output from the
    // switch-off to the switch-on, and in the 50 ms after the switch-on.
    float worstOn = 0.0f, worstOff = 0.0f;
    int onsOver = 0, offsOver = 0;
    for (const auto& r : switches)
    {
        const float steady = peakOver (player.peaks, r.off - blocksPer50Ms, r.off - 1);
        if (steady <= 0.0f)
        {
            std::cerr << "no steady output before a switch at block " << r.off << " (" << player.peaks.size()
                      << " blocks kept)\n";
            return 1;
        }
        const float off = peakOver (player.peaks, r.off - 1, r.on) / steady;
        const float on = peakOver (player.peaks, r.on, r.on + blocksPer50Ms) / steady;
        worstOff = std::max (worstOff, off);
        worstOn = std::max (worstOn, on);
        offsOver += off > 1.2f ? 1 : 0;
        onsOver += on > 1.2f ? 1 : 0;
    }

    close (effect);
    std::cout << "switches " << switches.size() << " (" << kind << ", " << (inside ? "inside a process call" : "between blocks")
              << ", " << frequency << " Hz), largest peak against the steady output: switch-on " << worstOn
              << ", switch-off " << worstOff << "; over 1.2: switch-ons " << onsOver << ", switch-offs " << offsOver
              << "\n";
    return 0;
}
} // namespace barehost
