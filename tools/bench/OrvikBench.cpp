// Speed and memory of the whole audio side at 48 kHz and 512-sample blocks.
// Reports the share of one core per second of audio ("cpu%") and the real-time factor.
#include "BenchScenarios.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <malloc.h>
#include <X11/Xlib.h>

namespace
{
using namespace orvikbench;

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
    {
        std::sort (times.begin(), times.end());
        worst = std::max (worst, times[times.size() / 2]);
    }
    return worst;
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

    // The worst block against the median, over a fixed run of blocks.
    std::vector<double> micros;
    for (int i = 0; i < 2000; ++i)
    {
        const auto t0 = std::chrono::steady_clock::now();
        rig.process();
        micros.push_back (std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - t0).count());
    }
    double total = 0.0;
    for (auto us : micros)
        total += us;
    state.counters["cpu%"] = 100.0 * total * 1.0e-6 / ((double) micros.size() * blockSize / sampleRate);
    std::sort (micros.begin(), micros.end());
    const double median = micros[micros.size() / 2];
    state.counters["median_us"] = median;
    state.counters["worst_us"] = micros.back();
    state.counters["worst/median"] = median > 0.0 ? micros.back() / median : 0.0;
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

void BM_MemoryPerInstance (benchmark::State& state)
{
    for (auto _ : state)
    {
        const auto before = mallinfo2().uordblks;
        auto p = std::make_unique<Vuvozir2AudioProcessor>();
        p->setRateAndBufferSizeDetails (sampleRate, blockSize);
        p->prepareToPlay (sampleRate, blockSize);
        state.counters["MiB"] = (double) (mallinfo2().uordblks - before) / (1024.0 * 1024.0);
    }
}
} // namespace

BENCHMARK (BM_Default)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SingleType)->DenseRange (1, 22)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_FullLoad)->Unit (benchmark::kMicrosecond);
void BM_MemoryFullLoad (benchmark::State& state)
{
    for (auto _ : state)
    {
        const auto before = mallinfo2().uordblks;
        auto rig = std::make_unique<Rig> (fullLoad());
        state.counters["MiB"] = (double) (mallinfo2().uordblks - before) / (1024.0 * 1024.0);
    }
}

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
