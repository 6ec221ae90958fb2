// A render as a bounce, an export or a batch renderer makes it: blocks one after another as fast
// as the plug-in returns them, right after a restore or with an effect type automated on the
// render thread. Beside it the same render paced at real time, as playback hears it.
#include "BareHost.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <iterator>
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
    bool finite = true;
};

struct Plan
{
    std::vector<char> chunk;  // restored right after creation when not empty
    int automatedIndex = -1;  // parameter set on the render thread ...
    float automatedValue = 0; // ... to this value ...
    double automateAt = 0;    // ... before the block that starts at this time
    double seconds = 2;
    int blockSize = 512;
    double rate = 48000;
};

Render render (const Library& library, const Plan& plan, bool paced)
{
    Render result;
    auto* effect = library.create();
    if (effect == nullptr)
        return result;
    if (! plan.chunk.empty())
        setChunk (effect, plan.chunk);

    const auto total = (long long) (plan.seconds * plan.rate);
    const auto window = (long long) (windowSeconds * plan.rate);
    std::vector<float> in[numInputs], out[2];
    for (auto& channel : in)
        channel.assign ((size_t) plan.blockSize, 0.0f);
    for (auto& channel : out)
        channel.assign ((size_t) plan.blockSize, 0.0f);
    float* inPointers[numInputs] = { in[0].data(), in[1].data(), in[2].data() };
    float* outPointers[2] = { out[0].data(), out[1].data() };

    double energy = 0;
    bool automated = false;
    std::uint32_t noise = 1;
    const auto start = Clock::now();

    for (long long position = 0; position < total; position += plan.blockSize)
    {
        const int n = (int) std::min<long long> (plan.blockSize, total - position);
        if (! automated && plan.automatedIndex >= 0 && (double) position >= plan.automateAt * plan.rate)
        {
            automated = true;
            effect->setParameter (effect, plan.automatedIndex, plan.automatedValue);
        }
        for (int i = 0; i < n; ++i)
        {
            // Tones for every band and a little noise, the same in every render.
            const double t = (double) (position + i) / plan.rate;
            noise = noise * 1664525u + 1013904223u;
            const auto hiss = 0.05f * ((float) (noise >> 8) / 8388608.0f - 1.0f);
            const auto tone = (float) (0.3 * std::sin (2.0 * M_PI * 110.0 * t) + 0.15 * std::sin (2.0 * M_PI * 1250.0 * t)
                                       + 0.1 * std::sin (2.0 * M_PI * 6100.0 * t));
            in[0][(size_t) i] = tone + hiss;
            in[1][(size_t) i] = tone - hiss;
        }
        effect->processReplacing (effect, inPointers, outPointers, n);

        for (int i = 0; i < n; ++i)
        {
            const auto index = position + i;
            for (const auto& channel : out)
            {
                const auto x = channel[(size_t) i];
                result.finite = result.finite && std::isfinite (x);
                energy += (double) x * x;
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

        if (paced)
            std::this_thread::sleep_until (start + std::chrono::duration_cast<Clock::duration> (
                                                      std::chrono::duration<double> ((double) (position + n) / plan.rate)));
    }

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
} // namespace

int offlineRender (const Library& library, const Options& options)
{
    const auto level = options.get ("--level", "offline");
    const auto what = options.get ("--case", "restore");
    if ((level != "offline" && level != "realtime") || (what != "restore" && what != "automate"))
    {
        std::cerr << "--level is offline or realtime, --case restore or automate\n";
        return 2;
    }
    setProcessLevel (level == "offline" ? kVstProcessLevelOffline : kVstProcessLevelRealtime);

    Plan plan;
    plan.seconds = options.number ("--seconds", 2.0);
    plan.blockSize = (int) options.number ("--block", 512);
    setStreamFormat (plan.rate, plan.blockSize);

    if (what == "restore")
    {
        plan.chunk = chunkOfBank (options.get ("--state", "docs/demo-state.fxb"));
        if (plan.chunk.empty())
        {
            std::cerr << "no bank chunk in " << options.get ("--state", "docs/demo-state.fxb") << "\n";
            return 2;
        }
    }
    else
    {
        // The master unit turns into an overdrive half a second in: every band passes through it.
        auto* probe = library.create (false);
        plan.automatedIndex = probe != nullptr ? findParameter (probe, "Master FX FxType") : -1;
        if (probe != nullptr)
            dispatch (probe, effClose);
        if (plan.automatedIndex < 0)
        {
            std::cerr << "no parameter Master FX FxType\n";
            return 1;
        }
        plan.automatedValue = (float) options.number ("--type", 17) / 22.0f;
        plan.automateAt = 0.5;
    }

    const auto fast = render (library, plan, false);
    const auto paced = render (library, plan, true);
    printLevels ("levels full speed:", fast);
    printLevels ("levels paced:", paced);

    double worst = 0;
    for (size_t w = 0; w < fast.windowDb.size() && w < paced.windowDb.size(); ++w)
        worst = std::max (worst, std::abs (fast.windowDb[w] - paced.windowDb[w]));
    std::cout << "largest difference " << std::fixed << std::setprecision (2) << worst << " dB\n";
    std::cout << "zero samples after the first window " << fast.zerosAfterFirstWindow << " of "
              << fast.samplesAfterFirstWindow << "\n";
    std::cout << "finite " << (fast.finite && paced.finite ? "yes" : "no") << "\n";
    return 0;
}
} // namespace barehost
