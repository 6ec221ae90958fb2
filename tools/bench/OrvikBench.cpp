// Speed and memory of the whole audio side at 48 kHz and 512-sample blocks.
// Reports the share of one core per second of audio ("cpu%") and the real-time factor.
#include "BenchScenarios.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>
#include <malloc.h>
#include <memory>
#include <sys/resource.h>
#include <time.h>
#include <X11/Xlib.h>

namespace
{
using namespace orvikbench;

// Sorts the values and returns the middle one.
double medianOf (std::vector<double>& values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

void fillNoise (juce::AudioBuffer<float>& input)
{
    juce::Random random (1);
    for (int ch = 0; ch < input.getNumChannels(); ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (ch, i, (random.nextFloat() - 0.5f) * 0.5f);
}

struct Rig
{
    explicit Rig (const Settings& settings)
    {
        apply (processor, settings);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        fillNoise (input);
        // Let type changes finish: builds run on the message thread between blocks.
        for (int i = 0; i < 40; ++i)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            process();
        }
    }

    void process()
    {
        buffer.makeCopyOf (input, true);
        processor.processBlock (buffer, midi);
    }

    Vuvozir2AudioProcessor processor;
    juce::AudioBuffer<float> input { 3, blockSize };
    juce::AudioBuffer<float> buffer { 3, blockSize };
    juce::MidiBuffer midi;
};


// The worst of the first blocks of freshly prepared instances in the default state: the work
// an instance does as it starts (the mix ramps' glide, first-block set-up, first touches of its
// buffers). Each block's time is the median over several instances, which drops what the
// machine did meanwhile and keeps what the engine does. (Effect types set before prepare build
// their nodes after the first block, so only the default state starts as it then runs.)
double worstStartBlock()
{
    juce::AudioBuffer<float> input (3, blockSize), buffer (3, blockSize);
    juce::MidiBuffer midi;
    fillNoise (input);
    constexpr int startBlocks = 16;
    constexpr int startRuns = 9;
    std::array<std::vector<double>, startBlocks> startMicros;
    for (int run = 0; run < startRuns; ++run)
    {
        auto fresh = std::make_unique<Vuvozir2AudioProcessor>();
        fresh->setRateAndBufferSizeDetails (sampleRate, blockSize);
        fresh->prepareToPlay (sampleRate, blockSize);
        for (auto& times : startMicros)
        {
            buffer.makeCopyOf (input, true);
            const auto t0 = std::chrono::steady_clock::now();
            fresh->processBlock (buffer, midi);
            times.push_back (std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - t0).count());
        }
    }
    double worst = 0.0;
    for (auto& times : startMicros)
        worst = std::max (worst, medianOf (times));
    return worst;
}

constexpr int timedBlocks = 2000;

double threadCpuMicros()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec * 1.0e6 + (double) ts.tv_nsec * 1.0e-3;
}

// What reading the thread's CPU clock adds to a bracket (it is a system call, not a vDSO read),
// so that a block's CPU time compares with its wall time.
double threadCpuReadCost()
{
    std::vector<double> empty;
    for (int i = 0; i < 201; ++i)
    {
        const double c0 = threadCpuMicros();
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (t0);
        auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (t1);
        empty.push_back (threadCpuMicros() - c0);
    }
    return medianOf (empty);
}

long involuntarySwitches()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_nivcsw;
}

// The longest the machine kept this thread from running while it spun, doing nothing else, for
// as long as the timed blocks took: a stall that size may fall into any block, whatever the
// engine does. On a virtual machine the host may take the processor away without the guest
// seeing it, and the guest then counts the stall as the thread's own CPU time too.
double longestStallMicros (double spanMicros)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double, std::micro> (spanMicros);
    auto previous = start;
    double longest = 0.0;
    for (auto now = start; now < end; now = Clock::now())
    {
        longest = std::max (longest, std::chrono::duration<double, std::micro> (now - previous).count());
        previous = now;
    }
    return longest;
}

// The engine's own worst block against its median: the same run of blocks played by several
// fresh instances, each block's time the least of its plays. Work the engine does in particular
// blocks (a ramp that restarts, a feed that wraps, a first touch of a buffer) recurs at the same
// block in every play and stays in the figure; a stall the machine puts into one play at random
// does not, unless it hits that block in every play.
double engineWorstPerMedian (const Settings& settings)
{
    constexpr int plays = 5;
    std::vector<double> least ((size_t) timedBlocks, std::numeric_limits<double>::max());
    for (int play = 0; play < plays; ++play)
    {
        Rig rig (settings);
        for (auto& blockMicros : least)
        {
            const auto t0 = std::chrono::steady_clock::now();
            rig.process();
            const auto t1 = std::chrono::steady_clock::now();
            blockMicros = std::min (blockMicros, std::chrono::duration<double, std::micro> (t1 - t0).count());
        }
    }
    const double median = medianOf (least);
    return median > 0.0 ? least.back() / median : 0.0;
}

double runScenario (benchmark::State& state, const Settings& settings)
{
    Rig rig (settings);
    for (auto _ : state)
    {
        rig.process();
        benchmark::DoNotOptimize (rig.buffer.getReadPointer (0));
    }
    // Seconds of processing per second of audio, as a percentage of one core, and its inverse.
    const double audioSeconds = (double) state.iterations() * blockSize / sampleRate;
    state.counters["rtf"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);

    // The worst block against the median, over a fixed run of blocks, in two clocks. The wall
    // clock is what a host's deadline sees, and stays the figure to judge. The thread's own CPU
    // time leaves out the time the thread sat preempted by the system; what it still counts that
    // the engine did not do (interrupts, a virtual machine's vCPU held by its host, which the
    // guest cannot see) shows as blocks slow in both clocks at no fixed block index.
    std::vector<double> micros, cpuMicros;
    micros.reserve (timedBlocks);
    cpuMicros.reserve (timedBlocks);
    const double cpuReadCost = threadCpuReadCost();
    const auto switchesBefore = involuntarySwitches();
    for (int i = 0; i < timedBlocks; ++i)
    {
        const double c0 = threadCpuMicros();
        const auto t0 = std::chrono::steady_clock::now();
        rig.process();
        const auto t1 = std::chrono::steady_clock::now();
        const double c1 = threadCpuMicros();
        micros.push_back (std::chrono::duration<double, std::micro> (t1 - t0).count());
        cpuMicros.push_back (std::max (0.0, c1 - c0 - cpuReadCost));
    }
    state.counters["preemptions"] = (double) (involuntarySwitches() - switchesBefore);
    double total = 0.0;
    for (auto us : micros)
        total += us;
    state.counters["cpu%"] = 100.0 * total * 1.0e-6 / ((double) micros.size() * blockSize / sampleRate);
    state.counters["stall_us"] = longestStallMicros (total);
    const double median = medianOf (micros);
    state.counters["median_us"] = median;
    state.counters["worst_us"] = micros.back();
    state.counters["worst/median"] = median > 0.0 ? micros.back() / median : 0.0;
    const double cpuMedian = medianOf (cpuMicros);
    state.counters["cpu_worst_us"] = cpuMicros.back();
    state.counters["cpu_worst/median"] = cpuMedian > 0.0 ? cpuMicros.back() / cpuMedian : 0.0;
    state.counters["engine_worst/median"] = engineWorstPerMedian (settings);
    return median;
}

void BM_Default (benchmark::State& state)
{
    const auto median = runScenario (state, {});
    state.counters["start/median"] = median > 0.0 ? worstStartBlock() / median : 0.0;
}

void BM_SingleType (benchmark::State& state)
{
    runScenario (state, singleType ((int) state.range (0)));
}

void BM_FullLoad (benchmark::State& state)
{
    runScenario (state, fullLoad());
}

// Heap in use, large blocks the allocator maps on their own included: which of them it maps
// depends on what was freed before, so without them the figure would depend on which
// benchmarks ran first.
std::size_t heapInUse()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// An instance's memory once prepared and running, with what its timers keep: built like the
// timed scenarios (a few hundred milliseconds of blocks and message loop).
void measureMemory (benchmark::State& state, const Settings& settings)
{
    for (auto _ : state)
    {
        const auto before = heapInUse();
        auto rig = std::make_unique<Rig> (settings);
        state.counters["MiB"] = (double) (heapInUse() - before) / (1024.0 * 1024.0);
    }
}

void BM_MemoryPerInstance (benchmark::State& state)
{
    measureMemory (state, {});
}

void BM_MemoryFullLoad (benchmark::State& state)
{
    measureMemory (state, fullLoad());
}

// What creating an instance and preparing it costs its host, in this process: the plug-in's
// own share of what a host measures through the entry point. As in a project, the instances stay
// alive, so that each one is built in memory the process has not used before (its first touch of
// a page costs more than the rest of the work); one made before the clock starts builds what a
// process makes once.
void BM_CreateAndPrepare (benchmark::State& state)
{
    std::vector<std::unique_ptr<Vuvozir2AudioProcessor>> living;
    living.push_back (std::make_unique<Vuvozir2AudioProcessor>());
    for (auto _ : state)
    {
        living.push_back (std::make_unique<Vuvozir2AudioProcessor>());
        living.back()->prepareToPlay (48000.0, 512);
    }
    // The loop's clock has stopped here: the deletes are not counted.
    living.clear();
}
} // namespace

BENCHMARK (BM_CreateAndPrepare)->Unit (benchmark::kMillisecond)->Iterations (8);
BENCHMARK (BM_Default)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SingleType)->DenseRange (1, 22)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_FullLoad)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_MemoryPerInstance)->Iterations (1);
BENCHMARK (BM_MemoryFullLoad)->Iterations (1);

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    // A window on Xvfb (no window manager) meets atoms the framework asks for and cannot get;
    // the default handler would end the run for a property no measurement depends on.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
