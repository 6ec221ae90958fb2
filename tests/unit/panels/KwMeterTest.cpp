#include "panels/KwLevelMeterUnit.h"
#include "panels/KwMeter.h"
#include "panels/KwMeterThread.h"

#include "support/RenderSupport.h"
#include "support/ThreadTasks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <vector>

namespace
{
struct LevelRow
{
    float level;
    int segments;
};

TEST (KwMeter, SegmentsFollowTheLevelInThreeDecibelSteps)
{
    const LevelRow rows[] = {
        { 1.0f, 14 }, { 0.5f, 12 }, { 2.0f, 16 }, { 4.0f, 18 }, { 0.0f, 0 },     { -1.0f, 0 },
        { 0.0095f, 1 }, // -40.4 dB
        { 0.0093f, 0 }, // -40.6 dB
        { 0.7079f, 13 }, { 1.4125f, 15 },
    };
    for (const auto& row : rows)
        EXPECT_EQ (KwMeter::segmentsForLevel (row.level), row.segments) << row.level;
}

// Feeds one block and lets the meter thread's work run here.
void feed (KwMeter& meter, const std::vector<float>& block)
{
    meter.copySamples (block.data(), (int) block.size());
    meter.useTimeSlice();
}

TEST (KwMeter, MetersTheAbsolutePeakOfEverySample)
{
    struct Case
    {
        const char* what;
        int length;
        int peakAt;
        float peak;
        float expected;
    };
    const Case cases[] = {
        { "negative peak", 256, 10, -0.9f, 0.9f },
        { "peak beyond 512 samples", 2048, 1800, 0.8f, 0.8f },
        { "clipping below", 1024, 900, -1.5f, 1.5f },
        { "non-finite counts as silence", 256, 3, std::numeric_limits<float>::infinity(), 0.0f },
    };
    for (const auto& c : cases)
    {
        KwMeter meter;
        std::vector<float> block ((size_t) c.length, 0.0f);
        block[(size_t) c.peakAt] = c.peak;
        feed (meter, block);
        EXPECT_FLOAT_EQ (meter.getLevel(), c.expected) << c.what;
    }
}

TEST (KwMeter, RaisesTheLevelOnlyAtTheEndOfA256SampleWindow)
{
    KwMeter meter;
    meter.useTimeSlice(); // the first slice runs once on the cleared buffer
    const std::vector<float> block (64, 0.5f);
    for (int i = 1; i <= 4; ++i)
    {
        feed (meter, block);
        EXPECT_FLOAT_EQ (meter.getLevel(), i == 4 ? 0.5f : 0.0f) << "block " << i;
    }

    // Reduced peaks from a feed count the same way.
    KwMeter fed;
    fed.useTimeSlice();
    fed.copyPeakBlock (0.25f, 200);
    fed.useTimeSlice();
    EXPECT_EQ (fed.getLevel(), 0.0f);
    fed.copyPeakBlock (0.125f, 100);
    fed.useTimeSlice();
    EXPECT_EQ (fed.getLevel(), 0.25f);
}

// Blocks that arrive between two analyses all count, however many arrive.
TEST (KwMeter, BlocksQueuedBetweenAnalysesAllCount)
{
    struct Copy
    {
        int length;
        float value;
        bool reduced; // handed over as an absolute peak rather than samples
    };
    struct Case
    {
        const char* what;
        std::vector<Copy> copies;
        float expected;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        { "loud block hidden behind quieter ones", { { 512, 0.9f, false }, { 512, 0.1f, false }, { 512, 0.2f, false } }, 0.9f },
        { "four short blocks make one window", { { 64, 0.5f, false }, { 64, 0.25f, false }, { 64, 0.1f, false }, { 64, 0.1f, false } }, 0.5f },
        { "three short blocks are not yet a window", { { 64, 0.5f, false }, { 64, 0.5f, false }, { 64, 0.5f, false } }, 0.0f },
        { "non-finite block beside a loud one", { { 256, 0.7f, false }, { 256, inf, false } }, 0.7f },
        { "reduced peaks queue too", { { 200, 0.3f, true }, { 100, 0.6f, true }, { 300, 0.1f, true } }, 0.6f },
        { "non-finite peak beside a loud one", { { 300, 0.4f, true }, { 300, inf, true } }, 0.4f },
        { "a backlog beyond the queue starts over", { { KwGraphComp::maxQueuedSamples, 0.9f, true }, { 256, 0.2f, true } }, 0.2f },
    };
    for (const auto& c : cases)
    {
        KwMeter meter;
        meter.useTimeSlice(); // the first slice runs once on the cleared buffer
        for (const auto& copy : c.copies)
        {
            if (copy.reduced)
            {
                meter.copyPeakBlock (copy.value, copy.length);
            }
            else
            {
                const std::vector<float> block ((size_t) copy.length, copy.value);
                meter.copySamples (block.data(), copy.length);
            }
        }
        meter.useTimeSlice();
        EXPECT_FLOAT_EQ (meter.getLevel(), c.expected) << c.what;
    }
}

TEST (KwMeter, AnalysesOncePerTickShortlyBeforeIt)
{
    // (ms since the last tick, ms until the next analysis)
    const std::pair<juce::uint32, int> rows[] = {
        { 0, 20 }, { 5, 15 }, { 10, 10 }, { 11, 39 }, { 19, 31 }, { 20, 30 }, { 29, 21 },
        { 30, 20 }, // the tick is late: keep to its rhythm
        { 75, 35 },
    };
    const juce::uint32 tick = 0xfffffff0u; // the counter wraps around between tick and now
    for (const auto& [since, wait] : rows)
        EXPECT_EQ (KwMeter::msUntilNextAnalysis (tick + since, tick), wait) << since;
}

// A thread that wakes after the tick (both often wait for one host idle call) must not leave the
// tick showing the level without the blocks handed over before it.
TEST (KwMeter, ATickShowsTheBlocksHandedOverBeforeItWhetherOrNotTheThreadRan)
{
    KwMeter meter;
    meter.useTimeSlice();
    juce::TimeSliceThread thread ("Test meter analysis"); // never started: its slices never come
    ASSERT_TRUE (meter.attachToThread (thread));
    const std::vector<float> block (256, 1.0f);
    meter.copySamples (block.data(), (int) block.size());
    meter.timerCallback();
    EXPECT_EQ (meter.getLitSegments(), 14);
    meter.copySamples (block.data(), (int) block.size());
    meter.timerCallback();
    EXPECT_EQ (meter.getLitSegments(), 14) << "the new block holds the level against the decay";
    meter.detachFromThread (thread);
}

TEST (KwMeter, DecaysByPoint91PerTickFromTheLevelBeforeTheTick)
{
    KwMeter meter;
    meter.useTimeSlice();
    feed (meter, std::vector<float> (256, 1.0f));
    std::vector<int> lit;
    float expected = 1.0f;
    for (int tick = 0; tick < 12; ++tick)
    {
        meter.timerCallback();
        lit.push_back (meter.getLitSegments());
        EXPECT_EQ (lit.back(), KwMeter::segmentsForLevel (expected)) << tick;
        expected *= 0.91f;
        EXPECT_FLOAT_EQ (meter.getLevel(), expected) << tick;
    }
    EXPECT_EQ (lit.front(), 14);
    // About one segment every 3.7 ticks.
    EXPECT_EQ (lit.back(), 11);
}

TEST (KwMeter, DrawsSixteenSegmentsTenPixelsHighAt40By161)
{
    KwMeter meter;
    meter.useTimeSlice();
    feed (meter, std::vector<float> (256, 1.0f));
    meter.timerCallback();
    ASSERT_EQ (meter.getLitSegments(), 14);

    const auto image = kwtest::render (meter, 40, 161, 1.0f, "meter-40x161");
    std::vector<kwtest::PixelProbe> probes;
    for (int segment = 1; segment <= 16; ++segment)
    {
        const int middle = 165 - 10 * segment;
        const auto colour = segment <= 14 ? meter.getSegmentColour (segment) : juce::Colour (0xff423f3f);
        probes.push_back ({ 20, middle, colour });
        probes.push_back ({ 20, 160 - 10 * segment, juce::Colours::black }); // divider
    }
    probes.push_back ({ 0, 80, juce::Colours::black });
    probes.push_back ({ 39, 80, juce::Colours::black });
    EXPECT_TRUE (kwtest::pixelsAre (image, probes));

    const juce::uint32 expectedColours[] = { 0xff00a968, 0xff00a968, 0xff00a968, 0xff00a968, 0xff00a968, 0xff00a968,
                                            0xff00a968, 0xff00a968, 0xff00a968, 0xff00a968, 0xff00a968, 0xff00a968,
                                            0xfffff352, 0xfffff352, 0xffea5549, 0xffea5549 };
    for (int segment = 1; segment <= 16; ++segment)
        EXPECT_EQ (meter.getSegmentColour (segment).getARGB(), expectedColours[segment - 1]) << segment;
}

// A thread takes its name once it runs, a moment after it was started, and its task
// lingers a moment after the stop returned: the framework's threads are detached.
int threadsNamedOnceSettled (const juce::String& name, int expected)
{
    int count = kwtest::threadTasksNamed (name).size();
    for (int i = 0; i < 400 && count != expected; ++i)
    {
        juce::Thread::sleep (5);
        count = kwtest::threadTasksNamed (name).size();
    }
    return count;
}

// One thread analyses the meters of every unit (an open window has four, each open instance
// its own window) while any exists, and ends after the last unit has gone.
TEST (KwLevelMeterUnit, AllUnitsShareOneMeterThreadThatEndsAfterTheLastUnit)
{
    KwMeter meters[8];
    // Meter threads of earlier tests in this process may still be ending.
    const int before = threadsNamedOnceSettled (KwMeterThread::threadName, 0);
    {
        std::vector<std::unique_ptr<KwLevelMeterUnit>> units;
        for (int n = 0; n < 4; ++n)
            units.push_back (std::make_unique<KwLevelMeterUnit> (meters[2 * n], meters[2 * n + 1]));
        EXPECT_EQ (threadsNamedOnceSettled (KwMeterThread::threadName, before + 1), before + 1);
        EXPECT_EQ (meters[0].getAnalysisThread(), meters[7].getAnalysisThread());

        // The thread analyses what arrives, for every unit.
        const std::vector<float> block (256, -0.5f);
        for (auto index : { 2, 7 })
        {
            meters[index].copySamples (block.data(), 256);
            for (int i = 0; i < 200 && meters[index].getLevel() == 0.0f; ++i)
                juce::Thread::sleep (5);
            EXPECT_FLOAT_EQ (meters[index].getLevel(), 0.5f) << index;
        }

        units.erase (units.begin());
        EXPECT_EQ (meters[0].getParentComponent(), nullptr);
        EXPECT_EQ (meters[0].getAnalysisThread(), nullptr);
        EXPECT_EQ (threadsNamedOnceSettled (KwMeterThread::threadName, before + 1), before + 1);
    }
    EXPECT_EQ (threadsNamedOnceSettled (KwMeterThread::threadName, before), before);

    // A window opened later gets a thread again.
    KwLevelMeterUnit again (meters[0], meters[1]);
    ASSERT_NE (meters[0].getAnalysisThread(), nullptr);
    EXPECT_TRUE (meters[0].getAnalysisThread()->isThreadRunning());
    EXPECT_EQ (threadsNamedOnceSettled (KwMeterThread::threadName, before + 1), before + 1);
}

TEST (KwLevelMeterUnit, AMeterStaysWithTheFirstUnitsThread)
{
    KwMeter left, right;
    auto first = std::make_unique<KwLevelMeterUnit> (left, right);
    auto* firstThread = left.getAnalysisThread();
    ASSERT_NE (firstThread, nullptr);
    EXPECT_EQ (right.getAnalysisThread(), firstThread);
    {
        // A second unit around the same meters would have two threads analysing each of them.
        KwLevelMeterUnit second (left, right);
        EXPECT_EQ (left.getAnalysisThread(), firstThread);
        EXPECT_EQ (right.getAnalysisThread(), firstThread);
        juce::TimeSliceThread other ("Other");
        EXPECT_FALSE (left.attachToThread (other));
    }
    // Its going leaves the first unit's thread in place.
    EXPECT_EQ (left.getAnalysisThread(), firstThread);
    EXPECT_EQ (firstThread->getNumClients(), 2);
    first.reset();
    EXPECT_EQ (left.getAnalysisThread(), nullptr);
    EXPECT_EQ (right.getAnalysisThread(), nullptr);
}

TEST (KwMeter, TicksOnlyWhileAThreadAnalysesItAndRestsWhenLeft)
{
    // Eight meters per instance ticking at 33 Hz with no window would wake the message thread
    // 267 times a second for nothing.
    KwMeter meter;
    EXPECT_FALSE (meter.isTimerRunning());

    juce::TimeSliceThread thread ("Test meter analysis");
    ASSERT_TRUE (meter.attachToThread (thread));
    EXPECT_TRUE (meter.isTimerRunning());
    EXPECT_EQ (meter.getTimerInterval(), KwMeter::timerMs);
    feed (meter, std::vector<float> (256, 1.0f));
    meter.timerCallback();
    EXPECT_EQ (meter.getLitSegments(), 14);

    // A window opened later starts from rest, as it did when the closed meter fell on its own.
    meter.detachFromThread (thread);
    EXPECT_FALSE (meter.isTimerRunning());
    EXPECT_EQ (meter.getLevel(), 0.0f);
    EXPECT_EQ (meter.getLitSegments(), 0);
}

TEST (KwLevelMeterUnit, SplitsItsInnerAreaIntoTwoEqualMeters)
{
    KwMeter left, right;
    KwLevelMeterUnit unit (left, right);
    left.setName ("L");
    right.setName ("R");
    kwtest::layOut (unit, 52, 200);
    EXPECT_TRUE (kwtest::boundsAre (unit, { { "L", { 1, 1, 24, 198 } }, { "R", { 27, 1, 24, 198 } } }));

    kwtest::layOut (unit, 2, 2);
    EXPECT_TRUE (kwtest::boundsAre (unit, { { "L", { 1, 1, 0, 0 } }, { "R", { 1, 1, 0, 0 } } }));

    kwtest::layOut (unit, 52, 200);
    const auto image = kwtest::render (unit, 2.0f, "meter-pair");
    EXPECT_TRUE (kwtest::pixelsAre (image, { { 52, 200, juce::Colour (0xff3c3c3c) } }));
}
} // namespace

// Whoever feeds a meter hears when a thread starts and stops analysing it, once each, and not
// when a second thread is refused or a thread that does not analyse it lets go.
TEST (KwMeter, TellsItsFeederWhenAnalysisStartsAndStops)
{
    KwMeter meter;
    std::vector<bool> told;
    meter.onAnalysisChange = [&told] (bool analysed) { told.push_back (analysed); };
    juce::TimeSliceThread first ("First"), second ("Second");

    EXPECT_TRUE (meter.attachToThread (first));
    EXPECT_FALSE (meter.attachToThread (second));
    meter.detachFromThread (second);
    meter.detachFromThread (first);
    meter.detachFromThread (first);

    EXPECT_EQ (told, (std::vector<bool> { true, false }));
}
