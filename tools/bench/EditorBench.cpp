// Cost of the open editor: one full repaint at the design size, and the CPU the message thread
// and the meter threads use while the window shows audio at 48 kHz (meters, sweep and level
// bars moving), on top of the same processor running with no editor. Needs an X server for the
// shown window (bench.sh starts Xvfb when there is none).
#include "plugin/PluginProcessor.h"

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

// User and system time of every thread of this process with the given name.
double namedThreadsCpuSeconds (const juce::String& name)
{
    double seconds = 0.0;
    const double tick = (double) sysconf (_SC_CLK_TCK);
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*",
                                                            juce::File::findDirectories))
    {
        const auto dir = entry.getFile();
        if (dir.getChildFile ("comm").loadFileAsString().trim() != name)
            continue;
        // Fields after the parenthesised name: state is field 3, utime 14 and stime 15.
        const auto stat = dir.getChildFile ("stat").loadFileAsString().fromLastOccurrenceOf (")", false, false);
        const auto fields = juce::StringArray::fromTokens (stat, " ", {});
        if (fields.size() > 13)
            seconds += (fields[11].getDoubleValue() + fields[12].getDoubleValue()) / tick;
    }
    return seconds;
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

// Message-thread and meter-thread CPU over the measuring time, as a share of one core.
std::pair<double, double> runMessageLoop()
{
    const double msg0 = thisThreadCpuSeconds(), meters0 = namedThreadsCpuSeconds ("Meter Thread");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (measureMs);
    const double seconds = measureMs / 1000.0;
    return { 100.0 * (thisThreadCpuSeconds() - msg0) / seconds,
             100.0 * (namedThreadsCpuSeconds ("Meter Thread") - meters0) / seconds };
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
        const auto [withoutEditor, metersWithout] = runMessageLoop();

        std::unique_ptr<juce::AudioProcessorEditor> editor (audio.processor.createEditorIfNeeded());
        editor->addToDesktop (0);
        editor->setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
        const auto [withEditor, metersWith] = runMessageLoop();
        editor.reset();

        state.counters["msg_thread%"] = withEditor - withoutEditor;
        state.counters["meter_threads%"] = metersWith - metersWithout;
        state.counters["editor%"] = withEditor - withoutEditor + metersWith - metersWithout;
    }
}

void BM_EditorFullRepaint (benchmark::State& state)
{
    Vuvozir2AudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    editor->setSize (1150, 670);
    juce::Image image (juce::Image::ARGB, 1150, 670, true, juce::SoftwareImageType());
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
