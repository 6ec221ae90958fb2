#include "panels/KwLevelMeterUnit.h"
#include "panels/KwMeter.h"

#include "support/RenderSupport.h"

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

int countThreadsNamed (const juce::String& name)
{
    int count = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*",
                                                            juce::File::findDirectories))
        if (entry.getFile().getChildFile ("comm").loadFileAsString().trim() == name)
            ++count;
    return count;
}

// A thread takes its name once it runs, a moment after it was started.
int threadsNamedOnceSettled (const juce::String& name, int expected)
{
    int count = countThreadsNamed (name);
    for (int i = 0; i < 400 && count != expected; ++i)
    {
        juce::Thread::sleep (5);
        count = countThreadsNamed (name);
    }
    return count;
}

TEST (KwLevelMeterUnit, RunsOneMeterThreadWhileItExistsAndStopsItPromptly)
{
    KwMeter meters[4];
    const int before = countThreadsNamed ("Meter Thread");
    {
        auto a = std::make_unique<KwLevelMeterUnit> (meters[0], meters[1]);
        auto b = std::make_unique<KwLevelMeterUnit> (meters[2], meters[3]);
        EXPECT_EQ (threadsNamedOnceSettled ("Meter Thread", before + 2), before + 2);

        // The threads analyse what arrives.
        const std::vector<float> block (256, -0.5f);
        meters[2].copySamples (block.data(), 256);
        for (int i = 0; i < 200 && meters[2].getLevel() == 0.0f; ++i)
            juce::Thread::sleep (5);
        EXPECT_FLOAT_EQ (meters[2].getLevel(), 0.5f);

        const auto start = std::chrono::steady_clock::now();
        a.reset();
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT (took, std::chrono::milliseconds (KwLevelMeterUnit::stopTimeoutMs));
        EXPECT_EQ (countThreadsNamed ("Meter Thread"), before + 1);
        EXPECT_EQ (meters[0].getParentComponent(), nullptr);
    }
    EXPECT_EQ (countThreadsNamed ("Meter Thread"), before);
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
