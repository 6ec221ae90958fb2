#include "ModTestSupport.h"
#include "engine/KwSweepFeed.h"
#include "panels/ModSigDispPanel.h"
#include "panels/WaveformViewComponent.h"
#include "support/RenderSupport.h"

#include <cmath>
#include <functional>

using modtest::runMessageLoop;

namespace
{
std::vector<juce::Point<float>> pointsOf (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType != juce::Path::Iterator::closePath)
            points.push_back ({ it.x1, it.y1 });
    return points;
}

int subPathsOf (const juce::Path& path)
{
    int n = 0;
    for (juce::Path::Iterator it (path); it.next();)
        n += it.elementType == juce::Path::Iterator::startNewSubPath ? 1 : 0;
    return n;
}

// A sweep fed by hand: one sample every 128 pushed as a block of its own.
struct FedSweep
{
    KwSweepFeed feed;
    WaveformViewComponent sweep;

    FedSweep()
    {
        sweep.setFeed (&feed);
        sweep.setSize (270, 59);
    }

    void pushPoints (const std::vector<float>& values)
    {
        std::vector<float> block (128);
        for (auto v : values)
        {
            std::fill (block.begin(), block.end(), v);
            feed.push (block.data(), (int) block.size());
        }
    }
};
} // namespace

TEST (WaveformViewComponent, TakesPointsInBatchesOfAtLeastSixteen)
{
    FedSweep f;
    f.sweep.drawWavePath (std::vector<float> (3, 0.5f).data(), 3); // three points past a wrap
    ASSERT_EQ (f.sweep.getSweepIndex(), 3);

    f.pushPoints (std::vector<float> (15, 0.5f));
    f.sweep.timerCallback();
    EXPECT_EQ (f.sweep.getSweepIndex(), 3);

    f.pushPoints ({ 0.5f });
    f.sweep.timerCallback();
    EXPECT_EQ (f.sweep.getSweepIndex(), 19);

    // A silence call hands over what waits, however little, and then nothing more comes.
    f.pushPoints ({ 0.5f, 0.5f });
    f.feed.pushSilence();
    f.sweep.timerCallback();
    EXPECT_EQ (f.sweep.getSweepIndex(), 21);
    f.sweep.timerCallback();
    EXPECT_EQ (f.sweep.getSweepIndex(), 21);

    // More than the feed holds between two looks: the excess is dropped, not queued.
    f.pushPoints (std::vector<float> (400, 0.5f));
    f.sweep.timerCallback();
    EXPECT_EQ (f.sweep.getSweepIndex(), 21 + KwSweepFeed::maxPending);
}

TEST (WaveformViewComponent, PointsLieOnThePlotAndWrapAfterOneSweep)
{
    FedSweep f;
    auto& sweep = f.sweep;
    // 59 high: margins of 5.9, plot (5.9, 5.9, 258.2, 47.2).
    const auto plot = sweep.getPlotArea();
    EXPECT_NEAR (plot.getX(), 5.9f, 1e-4f);
    EXPECT_NEAR (plot.getHeight(), 47.2f, 1e-4f);
    EXPECT_NEAR (sweep.getStrokeWidth(), 0.035f * 47.2f, 1e-4f);

    // The first real point starts a fresh sweep at the left edge of the plot.
    const std::vector<float> values { 1.0f, 0.0f, 1.7f, -0.4f, 0.5f };
    sweep.drawWavePath (values.data(), (int) values.size());
    ASSERT_EQ (sweep.getSweepIndex(), 5);
    EXPECT_EQ (subPathsOf (sweep.getSweepPath()), 1);
    const auto bounds = sweep.getSweepPath().getBounds();
    EXPECT_NEAR (bounds.getX(), plot.getX(), 1e-3f);
    EXPECT_NEAR (bounds.getY(), plot.getY(), 1e-3f);                 // 1 and above at the top
    EXPECT_NEAR (bounds.getBottom(), plot.getBottom(), 1e-3f);       // 0 and below at the bottom
    EXPECT_LT (bounds.getRight(), plot.getX() + 5.0f * plot.getWidth() / 1024.0f);

    std::vector<float> rest (1019, 0.5f);
    sweep.drawWavePath (rest.data(), (int) rest.size());
    EXPECT_EQ (sweep.getSweepIndex(), 1024);
    EXPECT_NEAR (sweep.getSweepPath().getBounds().getRight(), plot.getX() + 1023.0f / 1024.0f * plot.getWidth(), 1e-2f);

    const float next = 0.25f;
    sweep.drawWavePath (&next, 1);
    EXPECT_EQ (sweep.getSweepIndex(), 1);
    const auto points = pointsOf (sweep.getSweepPath());
    ASSERT_EQ (points.size(), 1u);
    EXPECT_NEAR (points[0].x, plot.getX(), 1e-3f);
    EXPECT_NEAR (points[0].y, plot.getY() + 0.75f * plot.getHeight(), 1e-3f);

    // A display 9 pixels high: margins of 0.9, the thinnest stroke.
    sweep.setSize (100, 9);
    EXPECT_NEAR (sweep.getPlotArea().getX(), 0.9f, 1e-4f);
    EXPECT_EQ (sweep.getStrokeWidth(), 1.0f);
}

TEST (WaveformViewComponent, ColourChangesAtOnceAndTheLineFadesAtTheEdges)
{
    FedSweep f;
    f.sweep.setSize (400, 100);
    std::vector<float> flat (1023, 0.5f);
    f.sweep.drawWavePath (flat.data(), 1); // wrap to a fresh sweep
    f.sweep.drawWavePath (flat.data(), (int) flat.size());

    const juce::Colour ground = juce::Colour (0xff1a1a19).brighter (0.08f);
    for (auto colour : { juce::Colour (0xff00a3a7), juce::Colour (0xffe62f8b) })
    {
        f.sweep.setSweepColour (colour);
        const auto image = kwtest::render (f.sweep, 1.0f);
        EXPECT_TRUE (kwtest::pixelsAre (image, { { 200, 50, colour.brighter (0.9f) }, { 200, 20, ground } }, 6));
        // Near the left end the line is barely there.
        const auto faint = image.getPixelAt (12, 50);
        EXPECT_LT (std::abs (faint.getRed() - ground.getRed()) + std::abs (faint.getBlue() - ground.getBlue()), 30);
    }
}

// Where the line grows only a strip is repainted, and that strip painted alone over the old
// picture gives the whole new one.
TEST (WaveformViewComponent, RepaintsOnlyWhereTheLineGrew)
{
    struct Shape
    {
        const char* name;
        std::function<float (int)> value;
    };
    const Shape shapes[] = {
        { "sine", [] (int i) { return 0.5f + 0.45f * std::sin (0.05f * (float) i); } },
        { "square", [] (int i) { return (i / 40) % 2 == 0 ? 0.9f : 0.1f; } },
        { "spikes beyond the plot", [] (int i) { return i % 7 == 0 ? 1.6f : (i % 7 == 3 ? -0.5f : 0.4f); } },
        { "ramp", [] (int i) { return (float) (i % 50) / 50.0f; } },
    };
    for (const auto& shape : shapes)
    {
        FedSweep f;
        f.sweep.setSize (300, 90);
        std::vector<float> values (700);
        for (int i = 0; i < (int) values.size(); ++i)
            values[(size_t) i] = shape.value (i);

        f.sweep.drawWavePath (values.data(), 1); // a fresh sweep, drawn whole
        EXPECT_EQ (f.sweep.getLastRepaintArea(), f.sweep.getLocalBounds()) << shape.name;
        f.sweep.drawWavePath (values.data() + 1, 683);
        const auto before = kwtest::render (f.sweep, 1.0f);

        f.sweep.drawWavePath (values.data() + 684, 16);
        const auto area = f.sweep.getLastRepaintArea();
        EXPECT_LT (area.getWidth(), f.sweep.getWidth() / 3) << shape.name;
        const auto after = kwtest::render (f.sweep, 1.0f, juce::String ("sweep-strip-") + shape.name);

        // Nothing outside the strip changed.
        int changedOutside = 0;
        for (int y = 0; y < after.getHeight(); ++y)
            for (int x = 0; x < after.getWidth(); ++x)
                if (! area.contains (x, y) && after.getPixelAt (x, y) != before.getPixelAt (x, y))
                    ++changedOutside;
        EXPECT_EQ (changedOutside, 0) << shape.name;

        // The strip alone, painted over the old picture, gives the new one.
        auto patched = before.createCopy();
        {
            juce::Graphics g (patched);
            g.reduceClipRegion (area);
            f.sweep.paintEntireComponent (g, true);
        }
        int worst = 0;
        for (int y = 0; y < after.getHeight(); ++y)
            for (int x = 0; x < after.getWidth(); ++x)
            {
                const auto a = after.getPixelAt (x, y), p = patched.getPixelAt (x, y);
                worst = std::max ({ worst, std::abs (a.getRed() - p.getRed()), std::abs (a.getGreen() - p.getGreen()),
                                    std::abs (a.getBlue() - p.getBlue()) });
            }
        EXPECT_LE (worst, 2) << shape.name;
    }
}

// The sweep looks for new points no more often than the displays tick.
TEST (WaveformViewComponent, LooksForPointsAtTheDisplayTick)
{
    FedSweep f;
    f.sweep.setFeedEnabled (true);
    ASSERT_TRUE (f.sweep.isTimerRunning());
    EXPECT_GE (f.sweep.getTimerInterval(), KwGraphComp::timerMs);

    // A batch is shown by the next look.
    runMessageLoop (KwGraphComp::timerMs * 2);
    const int before = f.sweep.getSweepIndex();
    f.pushPoints (std::vector<float> (16, 0.5f));
    runMessageLoop (KwGraphComp::timerMs * 2);
    EXPECT_EQ (f.sweep.getSweepIndex(), (before + 16) % WaveformViewComponent::pointsPerSweep);
}

TEST (ModSigDispPanel, ArmsTheFeedHalfASecondAfterItIsBuiltUntilItGoes)
{
    KwSweepFeed feed;
    WaveformViewComponent sweep;
    sweep.setFeed (&feed);
    {
        ModSigDispPanel panel (sweep);
        panel.setSize (281, 70);
        EXPECT_EQ (sweep.getParentComponent(), &panel);
        EXPECT_EQ (sweep.getBounds(), juce::Rectangle<int> (5, 5, 270, 59));
        EXPECT_FALSE (feed.feedEnabled.load());
        runMessageLoop (300);
        EXPECT_FALSE (feed.feedEnabled.load());
        runMessageLoop (400);
        EXPECT_TRUE (feed.feedEnabled.load());

        const auto image = kwtest::render (panel, 1.0f);
        EXPECT_TRUE (kwtest::pixelsAre (image, { { 0, 0, juce::Colour (0xff4b4b48) },
                                                 { 2, 35, juce::Colour (0xff1a1a19) },
                                                 { 140, 30, juce::Colour (0xff1a1a19).brighter (0.08f) } }));
    }
    EXPECT_FALSE (feed.feedEnabled.load());
    EXPECT_EQ (sweep.getParentComponent(), nullptr);

    // With the window closed the sweep stops looking for points; they wait for the next window.
    runMessageLoop (30);
    EXPECT_FALSE (sweep.isTimerRunning());
}
