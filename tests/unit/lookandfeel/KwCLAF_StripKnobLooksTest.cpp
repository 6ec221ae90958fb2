/*
 * Renders strip and crossover knobs through the KwCLAF_BandCtrlKnob and KwCLAF_XfreqKnob looks,
 * and probes pixels at points worked out from each look's knob layout. stripGeometry and
 * crossoverGeometry reproduce the two layouts. arcRows turns a geometry into one table of values,
 * enabled states and expected colours, and checkRows renders a knob for each row at scale 4 and
 * checks every probe. Further tests cover the disabled pointer, drawn text, reference images and
 * the value bubble's placement.
 */
#include "lookandfeel/KwCLAF_BandCtrlKnob.h"
#include "lookandfeel/KwCLAF_XfreqKnob.h"
#include "KnobLookTestSupport.h"
#include "support/RenderSupport.h"

#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float scale = 4.0f;

const auto background = juce::Colour (0xff3c3c3c);
const auto track = juce::Colour (0xff60605f);
const auto arc = juce::Colour (0xffeeeeee);
const auto pointer = juce::Colour (0xffe7e7e7);

// A strip knob as the strip sets it up.
struct Knob : kwtest::TestKnob
{
    Knob (juce::LookAndFeel& look, const juce::String& name, double value, int w, int h)
        : kwtest::TestKnob (look, name, value, w, h, { background, track, arc, juce::Colour (0xffdddddd) })
    {
    }
};

// Geometry of the knob inside a slider of w x h whose knob starts at top.
struct Geometry
{
    float cx, cy, r;
    // The angle is in radians, clockwise from straight up, so 2 pi is the top gap and 1.5 pi is
    // nine o'clock.
    juce::Point<float> polar (float angle, float radius) const
    {
        return { cx + radius * std::sin (angle), cy - radius * std::cos (angle) };
    }
    // Track and arc probes ride at 0.95 of the radius.
    juce::Point<float> onTrack (float turnsOfPi) const { return polar (turnsOfPi * pi, 0.95f * r); }
};

Geometry stripGeometry (int w, int h)
{
    // For 54 x 53 the knob takes (int) 37.1 = 37 rows, leaving a 16-row caption. The gap is max
    // (1, (int) 1.59) = 1, so top is 17, r = 18 and the centre is (27, 35).
    const int caption = h - (int) (0.7f * (float) h);
    const int top = caption + std::max (1, (int) (0.03f * (float) h));
    const float r = (float) (h - top) / 2.0f;
    return { (float) w / 2.0f, (float) top + r, r };
}

Geometry crossoverGeometry (int w, int h)
{
    // No caption here. For 32 x 32, 0.03 x 32 = 0.96 truncates to 0 and the max lifts it to 1,
    // giving r = 15.5 about (16, 16.5).
    const int top = std::max (1, (int) (0.03f * (float) h));
    const float r = (float) (h - top) / 2.0f;
    return { (float) w / 2.0f, (float) top + r, r };
}

kwtest::PixelProbe at (juce::Point<float> p, juce::Colour c)
{
    // Probe positions are truncated to whole pixels after scaling.
    return { (int) (p.x * scale), (int) (p.y * scale), c };
}

struct Row
{
    double value;
    bool enabled;
    std::vector<std::pair<juce::Point<float>, juce::Colour>> probes;
};

void checkRows (juce::LookAndFeel& look, const char* name, int w, int h, const std::vector<Row>& rows)
{
    for (const auto& row : rows)
    {
        Knob knob (look, name, row.value, w, h);
        // The row's enabled flag is applied after construction, replacing TestKnob's default of
        // true.
        knob.slider.setEnabled (row.enabled);
        const auto image = kwtest::render (knob.slider, scale);
        std::vector<kwtest::PixelProbe> probes;
        for (const auto& [point, colour] : row.probes)
            probes.push_back (at (point, colour));
        EXPECT_TRUE (kwtest::pixelsAre (image, probes)) << name << " value " << row.value << " enabled " << row.enabled;
    }
}

std::vector<Row> arcRows (const Geometry& k)
{
    const auto nearGapLeft = k.onTrack (1.9f), nearGapRight = k.onTrack (2.1f);
    const auto nineOClock = k.onTrack (1.5f), threeOClock = k.onTrack (2.5f);
    // 1.25 and 2.75 sit just inside the sweep's ends at 1.2 and 2.8.
    const auto startEnd = k.onTrack (1.25f), finishEnd = k.onTrack (2.75f);
    const auto gap = k.onTrack (2.0f);
    const auto pointerUp = k.polar (0.0f, 0.4f * k.r);
    // A value v points at 1.2 + 1.6 v turns of pi. So 0.3 reaches 1.68, short of nine o'clock, and
    // 0.15 reaches 1.44, past it but not the start probe. 0.7 reaches 2.32, short of three
    // o'clock.
    return {
        // No arc at the centre; the pointer stands upright in the gap.
        { 0.5, true, { { gap, background }, { nearGapLeft, track }, { nearGapRight, track }, { pointerUp, pointer } } },
        // Below the centre the arc grows from the gap's left edge towards the value.
        { 0.3, true, { { nearGapLeft, arc }, { nineOClock, track }, { nearGapRight, track }, { gap, background } } },
        { 0.15, true, { { nearGapLeft, arc }, { nineOClock, arc }, { startEnd, track } } },
        { 0.0, true, { { startEnd, arc }, { nineOClock, arc }, { nearGapRight, track } } },
        // Above it, from the gap's right edge.
        { 0.7, true, { { nearGapRight, arc }, { threeOClock, track }, { nearGapLeft, track } } },
        { 1.0, true, { { finishEnd, arc }, { threeOClock, arc }, { nearGapLeft, track } } },
        // Disabled: track and body, but neither arc nor pointer.
        { 0.0, false, { { startEnd, track }, { nineOClock, track } } },
        { 0.5, false, { { nearGapLeft, track } } },
    };
}

TEST (KwCLAF_StripKnobLooks, StripKnobArcsGrowFromTheGap)
{
    juce::SharedResourcePointer<KwCLAF_BandCtrlKnob> look;
    const auto k = stripGeometry (54, 53);
    checkRows (*look, "Input", 54, 53, arcRows (k));
}

TEST (KwCLAF_StripKnobLooks, CrossoverKnobArcsGrowFromTheGap)
{
    juce::SharedResourcePointer<KwCLAF_XfreqKnob> look;
    const auto k = crossoverGeometry (32, 32);
    // The crossover knob is given no name; another test shows the name changes nothing it draws.
    checkRows (*look, "", 32, 32, arcRows (k));
}

TEST (KwCLAF_StripKnobLooks, DisabledPointerIsGone)
{
    juce::SharedResourcePointer<KwCLAF_BandCtrlKnob> look;
    const auto k = stripGeometry (54, 53);
    Knob knob (*look, "Width", 0.5, 54, 53);
    knob.slider.setEnabled (false);
    const auto image = kwtest::render (knob.slider, scale);
    const auto p = at (k.polar (0.0f, 0.4f * k.r), {});
    // Where the pointer would stand, the disabled knob must differ from the pointer colour by more
    // than 0.2 in brightness.
    EXPECT_GT (std::abs (image.getPixelAt (p.x, p.y).getBrightness() - pointer.getBrightness()), 0.2f);
}

TEST (KwCLAF_StripKnobLooks, CrossoverKnobDrawsNoTextWhateverItsName)
{
    juce::SharedResourcePointer<KwCLAF_XfreqKnob> look;
    Knob unnamed (*look, "", 0.3, 32, 32);
    Knob named (*look, "Pan", 0.3, 32, 32);
    // A mean difference of zero means the two renders match pixel for pixel, so the name alone
    // adds nothing.
    EXPECT_EQ (kwtest::meanDifference (kwtest::render (unnamed.slider, scale), kwtest::render (named.slider, scale)), 0.0);
}

TEST (KwCLAF_StripKnobLooks, StripCaptionAndMarksFollowTheName)
{
    juce::SharedResourcePointer<KwCLAF_BandCtrlKnob> look;
    for (const char* name : { "Input", "Pan" })
    {
        for (bool enabled : { true, false })
        {
            Knob knob (*look, name, 0.3, 54, 53);
            knob.slider.setEnabled (enabled);
            // Each render is labelled with the same name as the reference it is matched against.
            const auto image = kwtest::render (knob.slider, 2.0f,
                                               juce::String ("strip-knob-") + name + (enabled ? "" : "-disabled"));
            EXPECT_TRUE (kwtest::matchesReference (image, juce::String ("strip-knob-") + name
                                                              + (enabled ? "" : "-disabled")));
        }
    }
}

TEST (KwCLAF_StripKnobLooks, ValueBubbleOfStripKnobsIsAbove)
{
    juce::SharedResourcePointer<KwCLAF_BandCtrlKnob> look;
    juce::Slider s;
    // Checked on a bare slider, so the placement does not depend on how the slider is set up.
    EXPECT_EQ (look->getSliderPopupPlacement (s), juce::BubbleComponent::above);
}
} // namespace
