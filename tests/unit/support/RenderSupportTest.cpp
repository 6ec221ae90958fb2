/*
 * Tests of the render helpers on a two-colour component with a visible, disabled label and a
 * hidden button. They check image size across scales, probe tolerance and probes off the image,
 * and the facts of the tree walk. They also cover bounds checks, mean difference, and an image
 * written to PNG and read back.
 */
#include "RenderSupport.h"

#include <gtest/gtest.h>

namespace
{
// Left half red, right half blue, with a named, disabled label child in the blue half.
struct TwoTone : juce::Component
{
    TwoTone()
    {
        setName ("TwoTone");
        label.setName ("Caption");
        label.setText ("Hello", juce::dontSendNotification);
        label.setTooltip ("Says hello");
        label.setEnabled (false);
        addAndMakeVisible (label);
        button.setName ("Go");
        addChildComponent (button);
    }

    void paint (juce::Graphics& g) override
    {
        auto r = getLocalBounds();
        g.setColour (juce::Colours::red);
        // The left half is getWidth() / 2 wide, so at width 40 red covers x 0 to 19 and blue x 20
        // to 39.
        g.fillRect (r.removeFromLeft (getWidth() / 2));
        g.setColour (juce::Colours::blue);
        g.fillRect (r);
    }

    void resized() override
    {
        // At width 40 the label sits at x 22, the value the bounds test below expects.
        label.setBounds (getWidth() / 2 + 2, 2, 20, 8);
        button.setBounds (0, 0, 4, 4);
    }

    juce::Label label;
    juce::TextButton button { "Press" };
};

TEST (RenderSupport, RendersAtLogicalSizeTimesScale)
{
    TwoTone c;
    for (float scale : { 1.0f, 2.0f, 1.5f })
    {
        const auto image = kwtest::render (c, 40, 20, scale);
        EXPECT_EQ (image.getWidth(), juce::roundToInt (40 * scale));
        EXPECT_EQ (image.getHeight(), juce::roundToInt (20 * scale));
        const int w = image.getWidth(), h = image.getHeight();
        // Middle probes sit two pixels either side of the colour edge: at scale 1.5 the image is
        // 60 x 30, the edge is at x 30 and the probes are at x 28 and 32.
        EXPECT_TRUE (kwtest::pixelsAre (image, { { 1, h - 1, juce::Colours::red }, { w / 2 - 2, h / 2, juce::Colours::red },
                                                 { w / 2 + 2, h - 1, juce::Colours::blue }, { w - 1, 0, juce::Colours::blue } }))
            << "scale " << scale;
    }
}

TEST (RenderSupport, ProbesFailOutsideTheToleranceAndOutsideTheImage)
{
    TwoTone c;
    const auto image = kwtest::render (c, 40, 20);
    // Red 253 and blue 2 are both within the default tolerance 2 of opaque red; red 252 in the
    // next colour is 3 away and fails.
    EXPECT_TRUE (kwtest::pixelsAre (image, { { 0, 10, juce::Colour (0xfffd0002) } }));
    EXPECT_FALSE (kwtest::pixelsAre (image, { { 0, 10, juce::Colour (0xfffc0000) } }));
    // x 40 is one past the last column of a 40-pixel-wide image.
    EXPECT_FALSE (kwtest::pixelsAre (image, { { 40, 10, juce::Colours::blue } }));
}

TEST (RenderSupport, WalksTheTreeWithNamesTextsTooltipsAndState)
{
    TwoTone c;
    kwtest::layOut (c, 40, 20);
    const auto facts = kwtest::walkTree (c);
    // Root, Caption and the hidden Go button: the walk includes invisible children.
    ASSERT_EQ (facts.size(), 3u);
    EXPECT_EQ (facts[0].depth, 0);
    EXPECT_EQ (facts[1].path, "Caption");
    EXPECT_EQ (facts[1].text, "Hello");
    EXPECT_EQ (facts[1].tooltip, "Says hello");
    EXPECT_FALSE (facts[1].enabled);
    EXPECT_TRUE (facts[1].visible);
    EXPECT_EQ (facts[2].text, "Press");
    EXPECT_FALSE (facts[2].visible);

    EXPECT_TRUE (kwtest::boundsAre (c, { { "Caption", { 22, 2, 20, 8 } }, { "Go", { 0, 0, 4, 4 } } }));
    EXPECT_FALSE (kwtest::boundsAre (c, { { "Caption", { 22, 2, 20, 9 } } }));
    EXPECT_FALSE (kwtest::boundsAre (c, { { "Nothing", { 0, 0, 1, 1 } } }));
}

TEST (RenderSupport, MeanDifferenceAndPngRoundTrip)
{
    TwoTone c;
    const auto image = kwtest::render (c, 40, 20);
    EXPECT_EQ (kwtest::meanDifference (image, image), 0.0);

    auto darker = image.createCopy();
    darker.setPixelAt (0, 0, juce::Colour (0xff000000));
    // Only pixel (0, 0) changes, from red to black, adding 255 in red over 4 x 800 channel values.
    EXPECT_NEAR (kwtest::meanDifference (image, darker), 255.0 / (4.0 * 800), 1e-9);
    EXPECT_TRUE (std::isinf (kwtest::meanDifference (image, kwtest::render (c, 41, 20))));

    const auto file = juce::File::createTempFile (".png");
    ASSERT_TRUE (kwtest::writePng (image, file));
    // PNG is lossless, so the file read back matches exactly.
    EXPECT_EQ (kwtest::meanDifference (image, juce::ImageFileFormat::loadFrom (file)), 0.0);
    file.deleteFile();
}
} // namespace
