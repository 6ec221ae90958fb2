// A host's audio thread processes small blocks while another host thread switches the instance off
// and on, or changes its sample rate or block size: hosts that re-prepare a plug-in without first
// stopping their audio thread. With --change two-at-once, a process call is held inside (the host's
// transport answer waits) while two host threads re-prepare at once: how long each of them took.
#include "BareHost.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <thread>

namespace barehost
{
namespace
{
constexpr int numInputs = 3;   // the stereo main input and the side-chain
constexpr int maxBlock = 512;
constexpr double baseRate = 48000.0;

// The host's buffers and a test signal, one block at a time. Outputs start as NaN before every
// block, so a block the plug-in leaves partly unwritten shows as non-finite.
class AudioBlocks
{
public:
    explicit AudioBlocks (AEffect* effectIn) : effect (effectIn), numOutputs (effectIn->numOutputs)
    {
        for (auto& channel : in)
            channel.assign (maxBlock, 0.0f);
        out.assign ((size_t) numOutputs, std::vector<float> (maxBlock, 0.0f));
        for (int i = 0; i < numInputs; ++i)
            inPointers[i] = in[(size_t) i].data();
        for (auto& channel : out)
            outPointers.push_back (channel.data());
    }

    // One block through the plug-in's processReplacing; false when an output sample is not finite.
    bool process (int numSamples)
    {
        for (int i = 0; i < numSamples; ++i, ++position)
        {
            // Two tones, so that every band has something to pass.
            const double t = (double) position / baseRate;
            const auto sample = (float) (0.3 * std::sin (2.0 * M_PI * 110.0 * t) + 0.2 * std::sin (2.0 * M_PI * 3100.0 * t));
            in[0][(size_t) i] = sample;
            in[1][(size_t) i] = -sample;
            in[2][(size_t) i] = 0.0f;
        }
        for (auto& channel : out)
            std::fill (channel.begin(), channel.begin() + numSamples, std::numeric_limits<float>::quiet_NaN());
        effect->processReplacing (effect, inPointers, outPointers.data(), numSamples);

        bool finite = true;
        silent = true;
        for (const auto& channel : out)
            for (int i = 0; i < numSamples; ++i)
            {
                finite = finite && std::isfinite (channel[(size_t) i]);
                silent = silent && channel[(size_t) i] == 0.0f;
            }
        return finite;
    }

    bool wasSilent() const { return silent; }
    const std::vector<float>& output (int channel) const { return out[(size_t) channel]; }

private:
    AEffect* effect;
    int numOutputs;
    long long position = 0;
    bool silent = true;
    std::vector<float> in[numInputs];
    std::vector<std::vector<float>> out;
    float* inPointers[numInputs] {};
    std::vector<float*> outPointers;
};

// One re-prepare of the kind asked for, as a host's other thread sends it.
void reprepare (AEffect* effect, const std::string& change, int round)
{
    if (change == "rate")
        dispatch (effect, effSetSampleRate, 0, 0, nullptr, round % 2 == 0 ? 44100.0f : (float) baseRate);
    else if (change == "block")
        dispatch (effect, effSetBlockSize, 0, round % 2 == 0 ? 32 : maxBlock);
    dispatch (effect, effMainsChanged, 0, 0);
    dispatch (effect, effMainsChanged, 0, 1);
}

// A process call held inside for holdMs while one host thread switches the instance on and another
// sets its block size, both at once; the longer of the two calls in milliseconds, or -1 when no
// process call could be held.
double twoReprepareWhileHeld (AEffect* effect, int holdMs)
{
    holdNextTimeQuery (holdMs);
    if (! waitUntilTimeQueryHeld (holdMs + 5000))
        return -1.0;

    std::atomic<int> ready { 0 };
    double took[2] {};
    auto reprepareOnce = [&] (int which) {
        becomeHostThread();
        ready.fetch_add (1);
        while (ready.load() < 2)
            std::this_thread::yield();
        const auto start = Clock::now();
        if (which == 0)
            dispatch (effect, effMainsChanged, 0, 1);
        else
            dispatch (effect, effSetBlockSize, 0, maxBlock);
        took[which] = millisecondsSince (start);
    };
    std::thread mains (reprepareOnce, 0), block (reprepareOnce, 1);
    mains.join();
    block.join();
    waitUntilTimeQueryAnswered();
    return std::max (took[0], took[1]);
}

// Blocks of the same signal through an instance; the largest difference of the last block's
// samples from the reference's, or from zero when none is given.
struct Settled
{
    bool finite = true;
    bool silent = true;
    std::vector<float> lastBlock;
};

Settled settle (AEffect* effect, int blocks, int blockSize)
{
    AudioBlocks audio (effect);
    Settled settled;
    for (int b = 0; b < blocks; ++b)
        settled.finite = audio.process (blockSize) && settled.finite;
    settled.silent = audio.wasSilent();
    for (int channel = 0; channel < effect->numOutputs; ++channel)
        settled.lastBlock.insert (settled.lastBlock.end(), audio.output (channel).begin(),
                                  audio.output (channel).begin() + blockSize);
    return settled;
}
} // namespace

int audioDuringPrepare (const Library& library, const Options& options)
{
    const auto change = options.get ("--change", "mains");
    const int rounds = (int) options.number ("--rounds", 200);
    const int blockSize = (int) options.number ("--block", 32);
    const int holdMs = (int) options.number ("--hold-ms", 1500);
    if (change != "mains" && change != "rate" && change != "block" && change != "two-at-once")
    {
        std::cerr << "--change is mains, rate, block or two-at-once\n";
        return 2;
    }

    auto* effect = library.create();
    if (effect == nullptr)
    {
        std::cerr << "no instance\n";
        return 1;
    }

    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 }, nonFinite { 0 }, silent { 0 };
    std::thread audioThread ([&] {
        becomeHostThread();
        AudioBlocks audio (effect);
        while (! stop.load())
        {
            if (! audio.process (blockSize))
                nonFinite.fetch_add (1);
            if (audio.wasSilent())
                silent.fetch_add (1);
            blocks.fetch_add (1);
        }
    });
    while (blocks.load() < 10)
        std::this_thread::yield();

    double longest = 0.0;
    for (int round = 0; round < rounds; ++round)
    {
        if (change == "two-at-once")
        {
            const double took = twoReprepareWhileHeld (effect, holdMs);
            if (took < 0.0)
            {
                std::cerr << "round " << round << ": no process call waited in the host's callback\n";
                stop.store (true);
                audioThread.join();
                return 1;
            }
            longest = std::max (longest, took);
        }
        else
            reprepare (effect, change, round);
    }
    // Back to where a fresh instance starts, on this thread, with audio still running.
    dispatch (effect, effSetSampleRate, 0, 0, nullptr, (float) baseRate);
    dispatch (effect, effSetBlockSize, 0, maxBlock);
    dispatch (effect, effMainsChanged, 0, 0);
    dispatch (effect, effMainsChanged, 0, 1);
    stop.store (true);
    audioThread.join();

    std::cout << "re-prepares " << rounds << " (" << change << "), blocks " << blocks.load() << ", silent blocks "
              << silent.load() << ", blocks with non-finite output " << nonFinite.load() << "\n";
    if (change == "two-at-once")
        std::cout << "longest re-prepare beside a held process call: " << longest << " ms\n";

    // The same signal through the re-prepared instance and a fresh one, until the first block's
    // history has died away in both.
    auto* fresh = library.create();
    if (fresh == nullptr)
    {
        std::cerr << "no second instance\n";
        return 1;
    }
    const int settleBlocks = (int) (baseRate / blockSize); // a second
    const auto afterwards = settle (effect, settleBlocks, blockSize);
    const auto reference = settle (fresh, settleBlocks, blockSize);
    float difference = 0.0f;
    for (size_t i = 0; i < afterwards.lastBlock.size() && i < reference.lastBlock.size(); ++i)
        difference = std::max (difference, std::abs (afterwards.lastBlock[i] - reference.lastBlock[i]));
    std::cout << "afterwards: finite " << (afterwards.finite ? "yes" : "no") << ", silent "
              << (afterwards.silent ? "yes" : "no") << ", largest difference from a fresh instance " << difference
              << "\n";

    close (fresh);
    close (effect);
    return 0;
}
} // namespace barehost
