// A render as a bounce, an export or a batch renderer makes it: blocks one after another as fast
// as the plug-in returns them, right after a restore or with an effect type automated on the
// render thread. Beside it the same render paced at real time, as playback hears it.
// With --window the full-speed render's instance has its editor open in a window of the host's,
// to which the host's GUI thread, busy rendering, makes no idle call: the plug-in's message thread
// does not run until the render ends. With --speed the fast render keeps to that many times real
// time, as a host's render thread on a schedule; with --slip-ms it falls that far behind its
// schedule every --slip-every seconds of audio (a thread the machine left without a core) and
// catches up back to back.
#include "BareHost.h"
#include "HostWindow.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <memory>
#include <thread>

namespace barehost
{
namespace
{
constexpr int numInputs = 3; // the stereo main input and the side-chain
constexpr double windowSeconds = 0.25;

// An FXB bank file's one chunk: a fixed header of 156 bytes, the chunk's size (big-endian) and
// the chunk.
std::vector<char> chunkOfBank (const std::string& path)
{
    std::ifstream file (path, std::ios::binary);
    const std::vector<char> bytes ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    constexpr size_t sizeAt = 156;
    if (bytes.size() < sizeAt + 4 || std::string (bytes.data(), 4) != "CcnK")
        return {};
    size_t size = 0;
    for (size_t i = 0; i < 4; ++i)
        size = (size << 8) | (unsigned char) bytes[sizeAt + i];
    if (bytes.size() < sizeAt + 4 + size)
        return {};
    return { bytes.begin() + (long) sizeAt + 4, bytes.begin() + (long) (sizeAt + 4 + size) };
}

struct Render
{
    std::vector<double> windowDb; // level of each 250 ms window, both channels
    long long zerosAfterFirstWindow = 0;
    long long samplesAfterFirstWindow = 0;
    long long longestZeroRun = 0; // samples of both channels at exactly 0, from the start
    bool finite = true;
    std::vector<float> firstBlock[2];
    // Where, in audio, the blocks were first a second (and two blocks) ahead of the clock: from
    // there a render not said offline can be known as one. -1 when they never were.
    double secondAheadAt = -1;
};

struct Automation
{
    double at = 0;   // set on the render thread before the block that starts at this time ...
    float value = 0; // ... to this value
};

struct Plan
{
    std::vector<char> chunk; // restored right after creation when not empty
    std::vector<int> automatedIndices; // the parameters the render automates, together
    std::vector<Automation> automation;
    double seconds = 2;
    int blockSize = 512;
    double rate = 48000;
    // Before the render: this long played at real time from a state of its own (none when
    // empty), then this long without a process call, and then the chunk restored.
    double playFirstSeconds = 0;
    std::vector<char> playedChunk;
    int stoppedMs = 0;
    // Then, before the render, one block every pulseMs (a host that goes on calling process
    // while its transport is stopped): this many before the chunk is restored, half a pulse
    // before the next, and this many after it.
    int pulseMs = 0;
    int pulsesBefore = 0, pulsesAfter = 0;
    // As Qtractor opens a saved session and exports it: the chunk restored before the switch-on
    // (and no effStartProcess), and the transport playing from the render's first block. After
    // the played part, when asked, switched off for the stopped time and on again.
    bool sessionOrder = false;
    bool switchOffWhileStopped = false;
    bool window = false;
    // The render that is not paced: this many times real time (0: as fast as it returns), falling
    // slipMs behind every slipEvery seconds of its audio.
    double speed = 0;
    int slipMs = 0;
    double slipEvery = 0;
};

// The test signal: tones for every band and a little noise, the same in every render.
struct Signal
{
    std::uint32_t noise = 1;

    void fill (std::vector<float>* in, long long position, int n, double rate)
    {
        for (int i = 0; i < n; ++i)
        {
            const double t = (double) (position + i) / rate;
            noise = noise * 1664525u + 1013904223u;
            const auto hiss = 0.05f * ((float) (noise >> 8) / 8388608.0f - 1.0f);
            const auto tone = (float) (0.3 * std::sin (2.0 * M_PI * 110.0 * t) + 0.15 * std::sin (2.0 * M_PI * 1250.0 * t)
                                       + 0.1 * std::sin (2.0 * M_PI * 6100.0 * t));
            in[0][(size_t) i] = tone + hiss;
            in[1][(size_t) i] = tone - hiss;
        }
    }
};

Render render (const Library& library, const Plan& plan, bool paced)
{
    Render result;
    setStreamFormat (plan.rate, plan.blockSize);
    std::unique_ptr<HostWindow> hostWindow;
    AEffect* effect = nullptr;
    if (plan.window && ! paced)
    {
        hostWindow = std::make_unique<HostWindow> (1150, 670);
        effect = createWithEditor (library, *hostWindow);
        if (effect != nullptr)
            hostWindow->idle (effect, std::chrono::milliseconds (300));
    }
    else
    {
        effect = library.create (! plan.sessionOrder);
    }
    if (effect == nullptr)
        return result;
    if (plan.sessionOrder)
    {
        setChunk (effect, plan.chunk);
        dispatch (effect, effMainsChanged, 0, 1);
    }

    const auto total = (long long) (plan.seconds * plan.rate);
    const auto window = (long long) (windowSeconds * plan.rate);
    std::vector<float> in[numInputs], out[2];
    for (auto& channel : in)
        channel.assign ((size_t) plan.blockSize, 0.0f);
    for (auto& channel : out)
        channel.assign ((size_t) plan.blockSize, 0.0f);
    float* inPointers[numInputs] = { in[0].data(), in[1].data(), in[2].data() };
    float* outPointers[2] = { out[0].data(), out[1].data() };

    if (plan.playFirstSeconds > 0)
    {
        // As a host that plays, stops and then calls no process while it is stopped (Qtractor).
        if (! plan.playedChunk.empty())
            setChunk (effect, plan.playedChunk);
        Signal played;
        const auto playedTotal = (long long) (plan.playFirstSeconds * plan.rate);
        const auto playStart = Clock::now();
        for (long long position = 0; position < playedTotal; position += plan.blockSize)
        {
            const int n = (int) std::min<long long> (plan.blockSize, playedTotal - position);
            played.fill (in, position, n, plan.rate);
            if (plan.sessionOrder)
                setTransport (true, (double) position);
            effect->processReplacing (effect, inPointers, outPointers, n);
            std::this_thread::sleep_until (playStart + std::chrono::duration_cast<Clock::duration> (
                                                           std::chrono::duration<double> ((double) (position + n) / plan.rate)));
        }
        if (plan.switchOffWhileStopped)
            dispatch (effect, effMainsChanged, 0, 0);
        std::this_thread::sleep_for (std::chrono::milliseconds (plan.stoppedMs));
        if (plan.switchOffWhileStopped)
            dispatch (effect, effMainsChanged, 0, 1);
    }

    long long pulsed = 0;
    Signal pulses;
    const auto pulse = [&] (int afterMs) {
        std::this_thread::sleep_for (std::chrono::milliseconds (afterMs));
        pulses.fill (in, pulsed, plan.blockSize, plan.rate);
        effect->processReplacing (effect, inPointers, outPointers, plan.blockSize);
        pulsed += plan.blockSize;
    };
    for (int k = 0; k < plan.pulsesBefore; ++k)
        pulse (plan.pulseMs);
    if (plan.pulseMs > 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (plan.pulseMs / 2));
    if (! plan.chunk.empty() && ! plan.sessionOrder)
        setChunk (effect, plan.chunk);
    for (int k = 0; k < plan.pulsesAfter; ++k)
        pulse (k == 0 ? plan.pulseMs - plan.pulseMs / 2 : plan.pulseMs);
    if (plan.pulseMs > 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (plan.pulseMs));

    double energy = 0;
    size_t nextEvent = 0;
    Signal signal;
    long long zeroRun = 0;
    const auto start = Clock::now();
    const auto timeOf = [&plan] (long long samples, double speed) {
        return std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> ((double) samples / plan.rate / speed));
    };
    long long nextSlip = plan.slipMs > 0 && plan.slipEvery > 0 ? (long long) (plan.slipEvery * plan.rate) : -1;

    for (long long position = 0; position < total; position += plan.blockSize)
    {
        const int n = (int) std::min<long long> (plan.blockSize, total - position);
        const auto ahead = (double) position / plan.rate - std::chrono::duration<double> (Clock::now() - start).count();
        if (result.secondAheadAt < 0 && ahead >= 1.0 + 2.0 * plan.blockSize / plan.rate)
            result.secondAheadAt = (double) position / plan.rate;
        if (! paced && nextSlip >= 0 && position >= nextSlip)
        {
            // The render thread gets no core for a while; its schedule stays where it was.
            std::this_thread::sleep_for (std::chrono::milliseconds (plan.slipMs));
            nextSlip += (long long) (plan.slipEvery * plan.rate);
        }
        for (; nextEvent < plan.automation.size() && (double) position >= plan.automation[nextEvent].at * plan.rate;
             ++nextEvent)
            for (const auto index : plan.automatedIndices)
                effect->setParameter (effect, index, plan.automation[nextEvent].value);
        signal.fill (in, position, n, plan.rate);
        if (plan.sessionOrder)
            setTransport (true, (double) position);
        effect->processReplacing (effect, inPointers, outPointers, n);
        if (position == 0)
            for (int ch = 0; ch < 2; ++ch)
                result.firstBlock[ch].assign (out[ch].begin(), out[ch].begin() + n);

        for (int i = 0; i < n; ++i)
        {
            const auto index = position + i;
            for (const auto& channel : out)
            {
                const auto x = channel[(size_t) i];
                result.finite = result.finite && std::isfinite (x);
                energy += (double) x * x;
                zeroRun = x == 0.0f ? zeroRun + 1 : 0;
                result.longestZeroRun = std::max (result.longestZeroRun, zeroRun / 2);
                if (index >= window)
                {
                    ++result.samplesAfterFirstWindow;
                    result.zerosAfterFirstWindow += x == 0.0f ? 1 : 0;
                }
            }
            if ((index + 1) % window == 0)
            {
                result.windowDb.push_back (energy > 0 ? 10.0 * std::log10 (energy / (2.0 * (double) window)) : -400.0);
                energy = 0;
            }
        }

        if (paced || plan.speed > 0)
            std::this_thread::sleep_until (start + timeOf (position + n, paced ? 1.0 : plan.speed));
    }

    clearTransport();
    if (hostWindow != nullptr)
        dispatch (effect, effEditClose);
    close (effect);
    return result;
}

void printLevels (const char* label, const Render& render)
{
    std::cout << label;
    for (const auto db : render.windowDb)
        std::cout << " " << std::fixed << std::setprecision (2) << db;
    std::cout << "\n";
}

double largestDifference (const Render& a, const Render& b)
{
    double worst = 0;
    for (size_t w = 0; w < a.windowDb.size() && w < b.windowDb.size(); ++w)
        worst = std::max (worst, std::abs (a.windowDb[w] - b.windowDb[w]));
    return worst;
}

void printSummary (const Render& fast, const Render& reference)
{
    printLevels ("levels full speed:", fast);
    printLevels ("levels reference:", reference);
    std::cout << "largest difference " << std::fixed << std::setprecision (2) << largestDifference (fast, reference)
              << " dB\n";
    std::cout << "zero samples after the first window " << fast.zerosAfterFirstWindow << " of "
              << fast.samplesAfterFirstWindow << "\n";
    std::cout << "longest silence " << fast.longestZeroRun << " samples, " << reference.longestZeroRun
              << " in the reference\n";
    std::cout << "finite " << (fast.finite && reference.finite ? "yes" : "no") << "\n";
    std::cout << "a second ahead of the clock at " << std::setprecision (3) << fast.secondAheadAt << " s\n";
}

// The largest difference of any sample of the two renders' first blocks, and the level of their
// first quarter (of its two channels).
void printFirstBlocks (const Render& render, const Render& reference)
{
    double largest = 0;
    double energy[2] {};
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto n = std::min (render.firstBlock[ch].size(), reference.firstBlock[ch].size());
        for (size_t i = 0; i < n; ++i)
        {
            largest = std::max (largest, (double) std::abs (render.firstBlock[ch][i] - reference.firstBlock[ch][i]));
            if (i < n / 4)
            {
                energy[0] += (double) render.firstBlock[ch][i] * render.firstBlock[ch][i];
                energy[1] += (double) reference.firstBlock[ch][i] * reference.firstBlock[ch][i];
            }
        }
    }
    const auto db = [] (double e) { return e > 0 ? 10.0 * std::log10 (e) : -400.0; };
    std::cout << "first block largest sample difference " << std::scientific << std::setprecision (3) << largest
              << std::fixed << "\n";
    std::cout << "first quarter level " << std::setprecision (2) << db (energy[0]) - db (energy[1])
              << " dB against the reference\n";
}

std::vector<int> numberList (const std::string& text)
{
    std::vector<int> numbers;
    size_t at = 0;
    while (at < text.size())
    {
        const auto end = text.find (',', at);
        numbers.push_back (std::atoi (text.substr (at, end == std::string::npos ? std::string::npos : end - at).c_str()));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return numbers;
}
} // namespace

int offlineRender (const Library& library, const Options& options)
{
    const auto level = options.get ("--level", "offline");
    const auto what = options.get ("--case", "restore");
    if ((level != "offline" && level != "realtime" && level != "unknown")
        || (what != "restore" && what != "automate" && what != "blocks" && what != "stopped-load"
            && what != "pulse-load" && what != "session-export"))
    {
        std::cerr << "--level is offline, realtime or unknown, --case restore, automate, blocks, stopped-load, "
                     "pulse-load or session-export\n";
        return 2;
    }
    setProcessLevel (level == "offline" ? kVstProcessLevelOffline
                                        : (level == "realtime" ? kVstProcessLevelRealtime : kVstProcessLevelUnknown));

    Plan plan;
    plan.seconds = options.number ("--seconds", 2.0);
    plan.blockSize = (int) options.number ("--block", 512);
    plan.window = options.has ("--window");

    plan.speed = options.number ("--speed", 0.0);
    plan.slipMs = (int) options.number ("--slip-ms", 0);
    plan.slipEvery = options.number ("--slip-every", 0.7);

    if (what != "automate" || options.has ("--state"))
    {
        const auto path = options.get ("--state", "docs/demo-state.fxb");
        plan.chunk = chunkOfBank (path);
        if (plan.chunk.empty())
        {
            std::cerr << "no bank chunk in " << path << "\n";
            return 2;
        }
    }
    if (what == "automate")
    {
        // The master unit's type is automated (every band passes through it), or the parameters
        // --param names (separated by commas), all to the same value at once. Once, half a second
        // in, to an overdrive; or every --every seconds through the types of --types, from the
        // render's first block with --from-start.
        const auto names = options.get ("--param", "Master FX FxType");
        auto* probe = library.create (false);
        for (size_t at = 0; probe != nullptr && at <= names.size();)
        {
            const auto end = std::min (names.find (',', at), names.size());
            const auto name = names.substr (at, end - at);
            const auto index = findParameter (probe, name);
            if (index < 0)
            {
                std::cerr << "no parameter " << name << "\n";
                dispatch (probe, effClose);
                return 1;
            }
            plan.automatedIndices.push_back (index);
            at = end + 1;
        }
        if (probe == nullptr)
            return 1;
        dispatch (probe, effClose);
        const auto every = options.number ("--every", 0.0);
        const auto types = numberList (options.get ("--types", std::to_string ((int) options.number ("--type", 17))));
        const int first = options.has ("--from-start") ? 0 : 1;
        if (every <= 0.0)
            plan.automation.push_back ({ 0.5, (float) types.front() / 22.0f });
        else
            for (int k = first; k * every < plan.seconds; ++k)
                plan.automation.push_back ({ k * every, (float) types[(size_t) (k - first) % types.size()] / 22.0f });
    }

    if (what == "blocks")
    {
        // The same restore rendered in blocks of several sizes, all at full speed.
        std::vector<Render> renders;
        for (const auto size : numberList (options.get ("--blocks", "32,512,4096")))
        {
            plan.blockSize = size;
            renders.push_back (render (library, plan, false));
            printLevels (("levels in blocks of " + std::to_string (size) + ":").c_str(), renders.back());
        }
        double worst = 0;
        bool finite = true;
        for (const auto& other : renders)
        {
            worst = std::max (worst, largestDifference (other, renders.front()));
            finite = finite && other.finite;
        }
        std::cout << "largest difference " << std::fixed << std::setprecision (2) << worst << " dB\n";
        std::cout << "finite " << (finite ? "yes" : "no") << "\n";
        return 0;
    }

    if (what == "stopped-load")
    {
        // Played from another state, stopped, restored while no process call comes, rendered;
        // beside a fresh instance restored before any audio.
        const auto fresh = render (library, plan, false);
        plan.playFirstSeconds = options.number ("--play", 1.0);
        plan.stoppedMs = (int) options.number ("--stopped-ms", 400);
        if (options.has ("--from"))
            plan.playedChunk = chunkOfBank (options.get ("--from", ""));
        const auto stopped = render (library, plan, false);
        printSummary (stopped, fresh);
        return 0;
    }

    if (what == "session-export")
    {
        // A saved session opened and exported from its start, as Qtractor does it; with --played,
        // exported again after it played that long, was switched off while stopped (--stopped-ms)
        // and on again. Beside a fresh instance restored before any audio.
        const auto fresh = render (library, plan, false);
        plan.sessionOrder = true;
        if (options.has ("--played"))
        {
            plan.playFirstSeconds = options.number ("--played", 1.0);
            plan.stoppedMs = (int) options.number ("--stopped-ms", 400);
            plan.switchOffWhileStopped = true;
        }
        const auto exported = render (library, plan, false);
        printSummary (exported, fresh);
        printFirstBlocks (exported, fresh);
        return 0;
    }

    if (what == "pulse-load")
    {
        // Played from another state, then one block every --pulse-ms while the transport is
        // stopped, restored between two of them, rendered; beside a fresh instance restored
        // before any audio.
        const auto fresh = render (library, plan, false);
        plan.playFirstSeconds = options.number ("--play", 1.0);
        plan.pulseMs = (int) options.number ("--pulse-ms", 200);
        plan.pulsesBefore = (int) options.number ("--pulses-before", 3);
        plan.pulsesAfter = (int) options.number ("--pulses-after", 1);
        if (options.has ("--from"))
            plan.playedChunk = chunkOfBank (options.get ("--from", ""));
        const auto pulsed = render (library, plan, false);
        printSummary (pulsed, fresh);
        return 0;
    }

    // The reference is playback: the same render paced at real time. Or, with --reference offline,
    // the render the host says is offline, which builds every node on the render thread as its
    // block takes the change up: where playback whose node builder is in time hears each change,
    // on a machine however loaded.
    const auto fast = render (library, plan, false);
    const bool offlineReference = options.get ("--reference", "paced") == "offline";
    if (offlineReference)
        setProcessLevel (kVstProcessLevelOffline);
    const auto paced = render (library, plan, ! offlineReference);
    printSummary (fast, paced);
    printFirstBlocks (fast, paced);
    return 0;
}
} // namespace barehost
