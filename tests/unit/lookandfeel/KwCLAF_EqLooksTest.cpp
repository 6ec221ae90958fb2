/*
 * Renders equaliser knobs and band labels through the KwCLAF_EqKnob and KwCLAF_EqLabel looks, and
 * checks them by pixel probes, path geometry and stored reference images. Probe points are worked
 * out in the knob's or label's own units, then multiplied by the factor passed to kwtest::render.
 * So a knob drawn at scale 4 is probed at four times its unit coordinates.
 */
#include "lookandfeel/KwCLAF_EqKnob.h"
#include "lookandfeel/KwCLAF_EqLabel.h"
#include "KnobLookTestSupport.h"
#include "support/RenderSupport.h"

#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
// Render factor for the knob probes; at 4 the knob centre (18.5, 41) lands on pixel (74, 164).
constexpr float scale = 4.0f;

const auto background = juce::Colour (0xff383837);
const auto track = juce::Colour (0xff535352);
const auto arc = juce::Colour (0xffdddddd);
const auto disc = juce::Colour (0xff282828);
const auto pointer = juce::Colour (0xffe7e7e7);

// An equaliser knob as the equaliser panel sets it up, at the worked panel's knob size.
struct EqKnob : kwtest::TestKnob
{
    EqKnob (juce::LookAndFeel& look, const juce::String& name, double value, bool enabled = true)
        : kwtest::TestKnob (look, name, value, 37, 62, { background, track, arc, juce::Colour (0xffdddddd) }, enabled)
    {
    }
};

// 37 x 62: caption 19, knob from y 20, radius 21 about (18.5, 41).
constexpr float cx = 18.5f, cy = 41.0f, r = 21.0f;

// The angle is in multiples of pi, measured clockwise from straight up: 2.0 is the top, 1.5 the
// left, 2.5 the right and 1.0 the bottom. With the sweep of 1.2 pi to 2.8 pi, a value v points at
// 1.2 + 1.6 v, so 0.5 sits in the top gap.
juce::Point<float> polar (float turnsOfPi, float radius)
{
    return { cx + radius * std::sin (turnsOfPi * pi), cy - radius * std::cos (turnsOfPi * pi) };
}

TEST (KwCLAF_EqLooks, KnobArcTrackDiscAndPointer)
{
    juce::SharedResourcePointer<KwCLAF_EqKnob> look;
    // Track and arc probes sit on a circle at 0.95 of the radius, 19.95 units from the centre.
    const float R = 0.95f * r;
    const auto gap = polar (2.0f, R);
    const auto leftOfGap = polar (1.9f, R), rightOfGap = polar (2.1f, R);
    const auto nearLeftEdge = polar (1.962f, R);
    // 1.3 and 2.7 lie just inside the sweep's ends at 1.2 and 2.8.
    const auto start = polar (1.3f, R), end = polar (2.7f, R);
    const auto ring = polar (1.0f, 0.65f * r);        // dark disc below the face
    const auto face = polar (1.5f, 0.3f * r);         // left of the centre, clear of any pointer
    const auto pointerUp = polar (0.0f, 0.35f * r);

    // The 0.49 and 0.47 rows bracket the gap's left edge. They point at 1.984 and 1.952, so only
    // the arc from 1.952 reaches the probe at 1.962. At 0.3 (1.68) the arc covers 1.9 but not 1.3;
    // at 0.7 (2.32) it covers 2.1 but not 2.7.
    const struct
    {
        double value;
        bool enabled;
        std::vector<std::pair<juce::Point<float>, juce::Colour>> probes;
    } rows[] = {
        { 0.5, true, { { gap, background }, { leftOfGap, track }, { rightOfGap, track }, { ring, disc }, { pointerUp, pointer } } },
        { 0.49, true, { { nearLeftEdge, track } } },
        { 0.47, true, { { nearLeftEdge, arc } } },
        { 0.3, true, { { leftOfGap, arc }, { start, track }, { rightOfGap, track } } },
        { 0.0, true, { { start, arc }, { leftOfGap, arc }, { rightOfGap, track } } },
        { 0.7, true, { { rightOfGap, arc }, { end, track }, { leftOfGap, track } } },
        { 1.0, true, { { end, arc }, { rightOfGap, arc }, { leftOfGap, track } } },
        // Disabled: the track and a plain dark disc, no arc, face or pointer.
        { 0.0, false, { { start, track }, { leftOfGap, track }, { ring, disc }, { face, disc } } },
        { 0.5, false, { { pointerUp, disc } } },
    };

    for (const auto& row : rows)
    {
        EqKnob knob (*look, "GainMid", row.value, row.enabled);
        const auto image = kwtest::render (knob.slider, scale);
        std::vector<kwtest::PixelProbe> probes;
        for (const auto& [point, colour] : row.probes)
            probes.push_back ({ (int) (point.x * scale), (int) (point.y * scale), colour });
        EXPECT_TRUE (kwtest::pixelsAre (image, probes)) << "value " << row.value << " enabled " << row.enabled;
    }

    // The face's gradient runs from 0xffa2a2a2 at its top to 0xff606060 at its bottom.
    EqKnob knob (*look, "FreqLo", 0.5);
    const auto image = kwtest::render (knob.slider, scale);
    // Samples the face 0.3 r left of the centre, 0.3 r above and below it, clear of the upright
    // pointer at value 0.5.
    const auto faceAt = [&] (float dy) { return image.getPixelAt ((int) ((cx - 0.3f * r) * scale), (int) ((cy + dy) * scale)); };
    EXPECT_GT (faceAt (-0.3f * r).getBrightness(), faceAt (0.3f * r).getBrightness());
}

TEST (KwCLAF_EqLooks, CaptionsAndMarks)
{
    // captionFor drops the Lo, Mid or Hi suffix from the six band names. Names that differ in
    // case, carry a trailing space or match no band name come back unchanged.
    const struct
    {
        const char* name;
        const char* caption;
    } rows[] = { { "FreqLo", "Freq" }, { "FreqMid", "Freq" }, { "FreqHi", "Freq" }, { "GainLo", "Gain" },
                 { "GainMid", "Gain" }, { "GainHi", "Gain" }, { "Freq", "Freq" }, { "Gain", "Gain" },
                 { "freqLo", "freqLo" }, { "GainHi ", "GainHi " }, { "mid", "mid" } };
    for (const auto& row : rows)
        EXPECT_EQ (KwCLAF_EqKnob::captionFor (row.name), juce::String (row.caption)) << row.name;

    juce::SharedResourcePointer<KwCLAF_EqKnob> look;
    for (auto [name, enabled] : { std::pair { "FreqMid", true }, { "FreqMid", false }, { "mid", true } })
    {
        // The same name labels the render and the stored reference it is compared with, with
        // -disabled added for a disabled knob.
        const auto pngName = juce::String ("eq-knob-") + name + (enabled ? "" : "-disabled");
        EqKnob knob (*look, name, 0.7, enabled);
        EXPECT_TRUE (kwtest::matchesReference (kwtest::render (knob.slider, 2.0f, pngName), pngName));
    }
}

TEST (KwCLAF_EqLooks, BandIconsFitTheirLabels)
{
    juce::SharedResourcePointer<KwCLAF_EqLabel> look;
    // Raw icon bounds before fitting; every fitted size below follows from these.
    EXPECT_EQ (look->getShelfIcon().getBounds(), juce::Rectangle<float> (40.0f, 10.5f, 20.0f, 9.0f));
    EXPECT_EQ (look->getBellIcon().getBounds(), juce::Rectangle<float> (-10.0f, -16.5f, 120.0f, 63.0f));

    // Worked 47 x 27 label: the shelf scaled by 1.891 inside a 0.17 x H margin, the bell by
    // 0.3917 across the whole label, both with their level line at 13.5.
    const struct
    {
        const char* text;
        juce::Rectangle<float> bounds;
        juce::Point<float> firstPoint;
    } rows[] = {
        { "low", { 4.59f, 4.99f, 37.82f, 17.02f }, { 42.41f, 13.5f } },
        { "high", { 4.59f, 4.99f, 37.82f, 17.02f }, { 4.59f, 13.5f } },
        { "mid", { 0.0f, 1.16f, 47.0f, 24.68f }, { 0.0f, 13.5f } },
    };
    // With H = 27 the margin is 0.17 x 27 = 4.59. The shelf is then 47 - 2 x 4.59 = 37.82 wide
    // (scale 1.891), and 9 x 1.891 = 17.02 tall, centred on 13.5 at y 4.99. The bell scales by 47
    // / 120 to 24.68 tall from y 1.16. The first point of high is the shelf's left edge and that
    // of low its right edge.
    for (const auto& row : rows)
    {
        const auto icon = look->iconFor (row.text, 47.0f, 27.0f);
        const auto b = icon.getBounds();
        EXPECT_NEAR (b.getX(), row.bounds.getX(), 0.01f) << row.text;
        EXPECT_NEAR (b.getY(), row.bounds.getY(), 0.01f) << row.text;
        EXPECT_NEAR (b.getWidth(), row.bounds.getWidth(), 0.01f) << row.text;
        EXPECT_NEAR (b.getHeight(), row.bounds.getHeight(), 0.01f) << row.text;
        juce::Path::Iterator it (icon);
        ASSERT_TRUE (it.next());
        EXPECT_NEAR (it.x1, row.firstPoint.x, 0.01f) << row.text;
        EXPECT_NEAR (it.y1, row.firstPoint.y, 0.01f) << row.text;
    }

    // The bell's arcs reach halfway to the box's edges: their peaks sit at 7.33 and 19.67.
    const auto bell = look->iconFor ("mid", 47.0f, 27.0f);
    juce::PathFlatteningIterator points (bell);
    // Sentinels outside any y that a 27-high label can reach.
    float top = 100.0f, bottom = -100.0f;
    while (points.next())
    {
        top = std::min (top, points.y2);
        bottom = std::max (bottom, points.y2);
    }
    EXPECT_NEAR (top, 7.33f, 0.02f);
    EXPECT_NEAR (bottom, 19.67f, 0.02f);

    // Only the exact lowercase texts low, mid and high get an icon; a change of case, an empty
    // text or a trailing space gives an empty path.
    for (const char* other : { "Low", "", "MID", "high " })
        EXPECT_TRUE (look->iconFor (other, 47.0f, 27.0f).isEmpty()) << other;
}

TEST (KwCLAF_EqLooks, LabelsDrawTheirIconOrOnlyTheirBackground)
{
    juce::SharedResourcePointer<KwCLAF_EqLabel> look;
    for (const char* text : { "low", "mid", "high", "Low", "" })
    {
        juce::Label label;
        label.setText (text, juce::dontSendNotification);
        label.setLookAndFeel (look);
        label.setColour (juce::Label::backgroundColourId, background);
        label.setColour (juce::Label::textColourId, juce::Colour (0xff757575));
        label.setSize (47, 27);
        const auto image = kwtest::render (label, 2.0f, juce::String ("eq-label-") + (*text ? text : "empty"));
        // Detaches the look before the label is destroyed, as TestKnob's destructor does for
        // sliders.
        label.setLookAndFeel (nullptr);

        const bool drawsIcon = juce::String (text) == "low" || juce::String (text) == "mid" || juce::String (text) == "high";
        // The level line crosses the label's middle row; the corners stay background.
        EXPECT_TRUE (kwtest::pixelsAre (image, { { 0, 0, background }, { 93, 53, background } }));
        // At scale 2 the 47 x 27 label is 94 x 54 pixels, so (93, 53) is its last pixel and row 27
        // its middle. Column 74 is x 37, while column 20 is x 10, nearer the left edge where the
        // high icon starts.
        const auto middle = image.getPixelAt (drawsIcon && juce::String (text) == "high" ? 20 : 74, 27);
        // A drawn icon must move the brightness there by more than 0.05; for the other texts the
        // pixel must stay near the background.
        EXPECT_EQ (drawsIcon, std::abs (middle.getBrightness() - background.getBrightness()) > 0.05f) << text;
    }
}
} // namespace
