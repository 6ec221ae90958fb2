// Cost of the open editor: one full repaint at the design size, and the CPU the message thread
// and the meter threads use while the window shows audio at 48 kHz (meters, sweep and level
// bars moving), on top of the same processor running with no editor. Needs an X server for the
// shown window (bench.sh starts Xvfb when there is none).
#include "editor/KwDesignSize.h"
#include "plugin/PluginProcessor.h"
#include "../common/ThreadUse.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>
#include <unistd.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int measureMs = 4000;

double thisThreadCpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + 1.0e-9 * (double) ts.tv_nsec;
}

// CPU time and wake-ups of every thread of this process with the given name.
orvikhost::ThreadUse namedThreadsUse (const juce::String& name)
{
    orvikhost::ThreadUse use;
    for (const auto& task : orvikhost::threadsOf (0))
    {
        if (const auto thread = orvikhost::readThreadUse (task); thread.name == name)
        {
            use.cpuSeconds += thread.cpuSeconds;
            use.wakeUps += thread.wakeUps;
        }
    }
    return use;
}

// A processor fed a sine in real time from a thread of its own, as a host's audio would.
struct PacedAudio
{
    PacedAudio()
    {
        processor.setRateAndBufferSizeDetails (rate, block);
        processor.prepareToPlay (rate, block);
        thread = std::thread ([this] {
            juce::AudioBuffer<float> buffer (3, block);
            juce::MidiBuffer midi;
            double phase = 0.0;
            auto deadline = std::chrono::steady_clock::now();
            while (! stop.load())
            {
                for (int i = 0; i < block; ++i, phase += 220.0 / rate)
                    for (int ch = 0; ch < 3; ++ch)
                        buffer.setSample (ch, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * phase));
                processor.processBlock (buffer, midi);
                deadline += std::chrono::microseconds ((int) (1.0e6 * block / rate));
                std::this_thread::sleep_until (deadline);
            }
        });
    }

    ~PacedAudio()
    {
        stop.store (true);
        thread.join();
    }

    Vuvozir2AudioProcessor processor;
    std::atomic<bool> stop { false };
    std::thread thread;
};

// What the message thread, the meter threads and the framework's timer thread (which wakes the
// message thread for every timer) use over the measuring time: CPU as a share of one core, and
// the meter threads' wake-ups per second.
struct Cost
{
    double messageThread = 0.0, meterThreads = 0.0, timerThread = 0.0, meterWakeUps = 0.0;
};

Cost runMessageLoop()
{
    const double msg0 = thisThreadCpuSeconds();
    const auto meters0 = namedThreadsUse ("KW meters"), timer0 = namedThreadsUse ("KW timers");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (measureMs);
    const double seconds = measureMs / 1000.0;
    const auto meters1 = namedThreadsUse ("KW meters"), timer1 = namedThreadsUse ("KW timers");
    return { 100.0 * (thisThreadCpuSeconds() - msg0) / seconds,
             100.0 * (meters1.cpuSeconds - meters0.cpuSeconds) / seconds,
             100.0 * (timer1.cpuSeconds - timer0.cpuSeconds) / seconds,
             (meters1.wakeUps - meters0.wakeUps) / seconds };
}

void BM_EditorOpenWithAudio (benchmark::State& state)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        state.SkipWithError ("no X display");
        return;
    }
    for (auto _ : state)
    {
        PacedAudio audio;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
        const auto without = runMessageLoop();

        std::unique_ptr<juce::AudioProcessorEditor> editor (audio.processor.createEditorIfNeeded());
        editor->addToDesktop (0);
        editor->setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
        const auto with = runMessageLoop();
        editor.reset();

        state.counters["msg_thread%"] = with.messageThread - without.messageThread;
        state.counters["meter_threads%"] = with.meterThreads - without.meterThreads;
        state.counters["timer_thread%"] = with.timerThread - without.timerThread;
        state.counters["meter_wakes/s"] = with.meterWakeUps;
        state.counters["editor%"] = state.counters["msg_thread%"] + state.counters["meter_threads%"]
                                    + state.counters["timer_thread%"];
    }
}

void BM_EditorFullRepaint (benchmark::State& state)
{
    Vuvozir2AudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    editor->setSize (kw::design::width, kw::design::height);
    juce::Image image (juce::Image::ARGB, kw::design::width, kw::design::height, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
}
} // namespace

BENCHMARK (BM_EditorFullRepaint)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorOpenWithAudio)->Iterations (1)->Unit (benchmark::kSecond);
