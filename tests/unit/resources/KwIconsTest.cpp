/*
 * Checks the embedded icon table from several sides: each entry's byte framing and the bounds of
 * the path it loads, and the drag icon against its exact vertices and the bytes juce writes for
 * them. It also checks chosen design points as filled or cut out after rendering, and renders
 * every icon at three sizes into one sheet. renderIcon and filledAt share one fit transform, so a
 * design point lands on the pixel the render filled.
 */
#include "lookandfeel/LookTestSupport.h"
#include "resources/KwIcons.h"

#include <set>

TEST (KwIcons, EveryIconFillsExactlyItsDesignBox)
{
    std::set<juce::String> names;

    for (const auto* icon : KwIcons::allIcons())
    {
        SCOPED_TRACE (icon->name);
        EXPECT_TRUE (names.insert (icon->name).second) << "names are unique";

        ASSERT_GE (icon->size, 4u);
        // At least four bytes keeps the checks below in range. The data opens with the byte juce's
        // path stream uses for non-zero winding, which the loaded path must then report, and
        // closes with the stream's end marker followed by two zero bytes.
        EXPECT_EQ (icon->data[0], 'n');
        EXPECT_EQ (icon->data[icon->size - 3], 'e');
        EXPECT_EQ (icon->data[icon->size - 2], 0);
        EXPECT_EQ (icon->data[icon->size - 1], 0);

        const auto path = icon->load();
        EXPECT_TRUE (path.isUsingNonZeroWinding());
        const auto bounds = path.getBounds();
        const auto box = icon->designBox;
        // The loaded bounds must equal the design box exactly, so a vertex outside the box, or
        // none reaching one side of it, fails here.
        EXPECT_FLOAT_EQ (bounds.getX(), box.x0);
        EXPECT_FLOAT_EQ (bounds.getRight(), box.x1);
        EXPECT_FLOAT_EQ (bounds.getY(), box.y0);
        EXPECT_FLOAT_EQ (bounds.getBottom(), box.y1);

        // The reader stops at the end marker: what follows it is never read.
        juce::Path upToEnd;
        upToEnd.loadPathFromData (icon->data, icon->size - 2);
        EXPECT_TRUE (upToEnd == path);
    }
    // With every name unique, this ties numIcons to the number of entries allIcons returns.
    EXPECT_EQ (names.size(), KwIcons::numIcons);
}

TEST (KwIcons, DragIconIsTheFourWayArrowCross)
{
    // Twenty-four vertices of one closed outline in the icon's design units. It starts at the
    // right tip (512, 256) and runs through the top, left and bottom tips at 0 and 512.
    const float vertices[][2] = {
        { 512, 256 },       { 398, 182.16f },    { 398, 224.18f },    { 287.82f, 224.18f }, { 287.82f, 114 },
        { 329.85f, 114 },   { 256.01f, 0 },      { 182.16f, 114 },    { 224.2f, 114 },      { 224.2f, 224.18f },
        { 114.02f, 224.18f }, { 114.02f, 182.16f }, { 0, 256 },       { 114.02f, 329.84f }, { 114.02f, 287.82f },
        { 224.2f, 287.82f }, { 224.2f, 398 },     { 182.16f, 398 },    { 256.01f, 512 },     { 329.85f, 398 },
        { 287.82f, 398 },   { 287.82f, 287.82f }, { 398, 287.82f },    { 398, 329.84f },
    };

    juce::Path expected;
    expected.startNewSubPath (vertices[0][0], vertices[0][1]);
    for (size_t i = 1; i < std::size (vertices); ++i)
        expected.lineTo (vertices[i][0], vertices[i][1]);
    expected.closeSubPath();

    EXPECT_EQ (KwIcons::dragIconSvgData.size, 221u);
    EXPECT_TRUE (KwIcons::dragIconSvgData.load() == expected);

    juce::MemoryOutputStream written;
    expected.writePathToStream (written);
    // The stored data is exactly what writePathToStream gives for this outline, followed by the
    // two zero bytes that the +2 accounts for.
    ASSERT_EQ (written.getDataSize() + 2, KwIcons::dragIconSvgData.size);
    EXPECT_EQ (std::memcmp (written.getData(), KwIcons::dragIconSvgData.data, written.getDataSize()), 0);
}

namespace
{
// Side in pixels of the image each probe renders into, and of each sheet column's large icon.
constexpr int cell = 96;

// Fills the icon in white, scaled uniformly to fit a size-by-size square and centred along the
// axis its aspect leaves spare.
juce::Image renderIcon (const KwIcons::Icon& icon, int size)
{
    auto image = looktest::blankImage (size, size);
    juce::Graphics g (image);
    const auto path = icon.load();
    g.setColour (juce::Colours::white);
    g.fillPath (path, path.getTransformToScaleToFit (0.0f, 0.0f, (float) size, (float) size, true));
    return image;
}

bool filledAt (const KwIcons::Icon& icon, const juce::Image& image, juce::Point<float> designPoint)
{
    // Recomputes the fit renderIcon used from the image's size, so the two must change together.
    const auto fit = icon.load().getTransformToScaleToFit (0.0f, 0.0f, (float) image.getWidth(),
                                                           (float) image.getHeight(), true);
    const auto p = designPoint.transformedBy (fit);
    // The mapped point is truncated to a pixel, and only alpha above 200 counts as filled. A probe
    // should therefore sit well inside a shape or a cut-out, never on an anti-aliased edge.
    return image.getPixelAt ((int) p.x, (int) p.y).getAlpha() > 200;
}
} // namespace

TEST (KwIcons, CutOutsAndShapesShowWhereTheyShould)
{
    struct Probe
    {
        const KwIcons::Icon& icon;
        juce::Point<float> designPoint;
        bool filled;
    };
    // Points are in each icon's own design units, whose ranges differ between icons. A false probe
    // marks a hole the non-zero winding must leave open, or space outside the shape.
    const Probe probes[] = {
        { KwIcons::diceSvgData, { 256, 256 }, false },   // centre pip
        { KwIcons::diceSvgData, { 256, 100 }, true },
        { KwIcons::infoSvgData, { 462, 255 }, false },   // the dot of the i
        { KwIcons::infoSvgData, { 462, 550 }, false },   // its stem
        { KwIcons::infoSvgData, { 462, 100 }, true },
        { KwIcons::infoSvgData, { 250, 550 }, true },
        { KwIcons::lockCloseSvg, { 350, 150 }, false },  // inside the shackle
        { KwIcons::lockCloseSvg, { 350, 30 }, true },
        { KwIcons::lockCloseSvg, { 350, 560 }, false },  // keyhole
        { KwIcons::lockCloseSvg, { 120, 330 }, true },   // left leg down into the body
        { KwIcons::lockCloseSvg, { 580, 330 }, true },   // right leg too
        { KwIcons::lockOpenSvg, { 580, 370 }, false },   // the lifted right leg leaves a gap
        { KwIcons::lockOpenSvg, { 120, 380 }, true },
        { KwIcons::lockOpenSvg, { 350, 610 }, false },
        { KwIcons::svgTarget, { 600, 600 }, true },      // centre dot
        { KwIcons::svgTarget, { 600, 480 }, false },     // gap of the cross-hair
        { KwIcons::svgTarget, { 317, 317 }, true },      // ring
        { KwIcons::onoffSvgData, { 256, 300 }, false },
        { KwIcons::onoffSvgData, { 256, 40 }, true },    // the bar
        { KwIcons::onoffSvgData, { 256, 490 }, true },   // the ring
        { KwIcons::svgSat, { 150, 120 }, false },        // empty upper part
        { KwIcons::svgSat, { 150, 260 }, true },         // liquid
        { KwIcons::svgMetronome, { 25, 40 }, false },    // window
        { KwIcons::svgMetronome, { 32, 56 }, true },     // base
        { KwIcons::svgPhi, { 136, 135 }, true },         // the stroke through the centre
        { KwIcons::svgPhi, { 86, 86 }, false },
        { KwIcons::panelHideSvgData, { 100, 512 }, true },
        { KwIcons::panelHideSvgData, { 500, 100 }, false },
        { KwIcons::panelShowSvgData, { 512, 100 }, true },
        { KwIcons::panelShowSvgData, { 100, 500 }, false },
        { KwIcons::menuSvgData, { 350, 150 }, false },   // between the bars
        { KwIcons::menuSvgData, { 350, 250 }, true },
        { KwIcons::dragIconSvgData, { 256, 256 }, true },
        { KwIcons::dragIconSvgData, { 60, 60 }, false },
    };

    for (const auto& probe : probes)
    {
        const auto image = renderIcon (probe.icon, cell);
        EXPECT_EQ (filledAt (probe.icon, image, probe.designPoint), probe.filled)
            << probe.icon.name << " at " << probe.designPoint.toString();
    }
}

TEST (KwIcons, SheetOfAllIcons)
{
    // Every icon large and at the small sizes the buttons use, for looking at.
    const int sizes[] = { cell, 24, 14 };
    const auto icons = KwIcons::allIcons();
    // Each column is cell + 8 = 104 pixels wide. The height of 158 stacks the three sizes from y =
    // 4 with 8 pixels below each, at 4, 108 and 140, ending at 154.
    auto sheet = looktest::blankImage ((int) icons.size() * (cell + 8), cell + 8 + 24 + 8 + 14 + 8);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff262624));

    for (size_t i = 0; i < icons.size(); ++i)
    {
        auto y = 4;
        for (const auto size : sizes)
        {
            const auto image = renderIcon (*icons[i], size);
            g.drawImageAt (image, (int) i * (cell + 8) + 4, y);

            // Each is a drawing, neither blank nor a solid block.
            int filled = 0;
            // Counts pixels with alpha above 128. At size 14 a drawing must cover more than 196 /
            // 25 = 7 pixels and fewer than 196 * 9 / 10 = 176.
            for (int py = 0; py < size; ++py)
                for (int px = 0; px < size; ++px)
                    filled += image.getPixelAt (px, py).getAlpha() > 128 ? 1 : 0;
            EXPECT_GT (filled, size * size / 25) << icons[i]->name << " " << size;
            EXPECT_LT (filled, size * size * 9 / 10) << icons[i]->name << " " << size;
            y += size + 8;
        }
    }
    looktest::writePngIfAsked (sheet, "icon-sheet");
}
