#include "editor/KwTiledPaintCache.h"

#include <gtest/gtest.h>

#include <functional>

// A window's repaint region whose lowest row is cut into many spans (meters side by side that
// repainted on their own): the framework clips what is drawn there by taking those spans out of
// an edge table one by one. Once that row holds as many edges as the table has room for on a
// line, the next span taken out copied the row into the table's spare line with overlapping
// ranges: undefined behaviour, which the address sanitizer aborts on (and glibc may copy either
// way). Whatever is drawn under such a region lands exactly in its spans.
namespace
{
constexpr int width = 80;
constexpr int height = 2;
const auto background = juce::Colours::blue;
const auto drawn = juce::Colours::red;

// The whole top row, and the bottom row in 17 spans with one-pixel gaps between them: more gaps
// than either an image's or a rectangle path's edge table holds edges for on a line.
juce::RectangleList<int> spannedRegion()
{
    juce::RectangleList<int> region (juce::Rectangle<int> (0, 0, width, 1));
    for (int x = 0; x < 17 * 4; x += 4)
        region.add (juce::Rectangle<int> (x, 1, 3, 1));
    return region;
}

struct Filled final : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (drawn); }
};

// The path ends before the region does: a path's edge table leaves the last pixel before its right
// bound a shade short of full.
const juce::Rectangle<int> pathArea (0, 0, width - 8, height);

struct DrawCase
{
    const char* name;
    std::function<void (juce::Graphics&)> draw;
    juce::Rectangle<int> covered;
};

const DrawCase drawCases[] = {
    { "the paint cache's image",
      [] (juce::Graphics& g)
      {
          Filled component;
          component.setBounds (0, 0, width, height);
          KwTiledPaintCache cache (component);
          cache.paint (g);
      },
      { 0, 0, width, height } },
    { "a path",
      [] (juce::Graphics& g)
      {
          juce::Path path;
          path.addRectangle (pathArea.toFloat());
          g.setColour (drawn);
          g.fillPath (path);
      },
      pathArea },
};

TEST (KwTiledPaintCache, DrawsExactlyIntoARegionWhoseLowestRowIsCutIntoManySpans)
{
    const auto region = spannedRegion();
    for (const auto& drawCase : drawCases)
    {
        SCOPED_TRACE (drawCase.name);
        juce::Image window (juce::Image::ARGB, width, height, false);
        window.clear (window.getBounds(), background);
        {
            juce::LowLevelGraphicsSoftwareRenderer context (window, {}, region);
            juce::Graphics g (context);
            drawCase.draw (g);
        }

        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                wrong += window.getPixelAt (x, y) != (region.containsPoint (x, y) && drawCase.covered.contains (x, y) ? drawn : background);
        EXPECT_EQ (wrong, 0);
    }
}
} // namespace
