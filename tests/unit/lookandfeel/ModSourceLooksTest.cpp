/*
 * Tests the modulation-source looks and the LFO wave shapes. pointsOf flattens a path into points,
 * and paint renders a whole component through a RecordingContext, keeping the image, filled paths
 * and fonts. Toggle wraps a TextButton in a parent using the LFO panel's colours, and faceAt
 * predicts the button face's gradient colour at a given row. The tests check the wave outlines'
 * key points, the LFO and waveform buttons' faces, corners and icons, and the macro knob's track,
 * arc, pointer and caption font. Each look test opens a ScopedBaseLook first.
 */
#include "LookTestSupport.h"
#include "lookandfeel/KwCLAF_LfoButton.h"
#include "lookandfeel/KwCLAF_MacroKnob.h"
#include "lookandfeel/KwCLAF_WaveformButton.h"
#include "lookandfeel/LfoWavePath.h"
#include "resources/KwIcons.h"
#include "support/RenderSupport.h"

#include <cmath>

using looktest::colourNear;
using looktest::RecordingContext;

namespace
{
// Records the (x1, y1) the iterator reports for each path element; for start and line elements
// that is the element's end point. A 100-segment line path therefore yields 101 points.
std::vector<juce::Point<float>> pointsOf (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator it (path); it.next();)
        points.push_back ({ it.x1, it.y1 });
    return points;
}

struct Painted
{
    juce::Image image;
    std::vector<RecordingContext::FilledPath> paths;
    std::vector<juce::Font> fonts;
};

Painted paint (juce::Component& c)
{
    // The image is sized to the component. It is painted with paintEntireComponent with
    // ignoreAlphaLevel true, inside its own block, so drawing has finished before the lists are
    // copied.
    Painted painted { looktest::blankImage (c.getWidth(), c.getHeight()), {}, {} };
    RecordingContext context (painted.image);
    {
        juce::Graphics g (context);
        c.paintEntireComponent (g, true);
    }
    painted.paths = context.paths;
    painted.fonts = context.fonts;
    return painted;
}

// A toggle coloured as the LFO panel colours its options.
struct Toggle
{
    // Gives the button a container whose enablement the tests switch, and it is the component that
    // paint renders.
    juce::Component parent;
    juce::TextButton button;

    Toggle (juce::LookAndFeel& look, const juce::String& text, int w, int h)
    {
        parent.setSize (w, h);
        parent.addAndMakeVisible (button);
        button.setLookAndFeel (&look);
        button.setButtonText (text);
        button.setBounds (0, 0, w, h);
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff474744));
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff00a3a7));
        button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffa5a5a5));
        button.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff202020));
    }

    // Detaches the look while the button still exists.
    ~Toggle() { button.setLookAndFeel (nullptr); }
};

// The face's colour at row y: the gradient from the brightened to the darkened face colour
// runs over 1.3 times the button's inner height.
juce::Colour faceAt (juce::Colour face, int height, int y)
{
    // h is the inner height. For height 20 and row 10, the fraction is 10.5 / (1.3 × 19) ≈ 0.425
    // of the way from the brightened face to the darkened one.
    const auto h = (float) height - 1.0f;
    return face.brighter (0.15f).interpolatedWith (face.darker (0.15f), ((float) y + 0.5f) / (1.3f * h));
}
} // namespace

// Each of the eight wave icons must start and end at the given points, within 0.01, and must hold
// every listed vertex.
TEST (LfoWavePath, EightIconsThroughTheirDesignPoints)
{
    juce::SharedResourcePointer<LfoWavePath> waves;
    struct Row
    {
        int wave;
        std::vector<juce::Point<float>> mustPass; // vertices the outline holds
        juce::Point<float> first, last;
    };
    // Wave 0 starts at x −11 and ends at 109.78, outside the 0 to 100 box. That gives the 109.78 −
    // (−11) = 120.78 width checked at the end.
    const std::vector<Row> rows {
        { 0, { { 50.0f, 0.0f } }, { -11.0f, 93.0f }, { 109.78f, 90.08f } },
        { 1, { { 50.0f, 20.0f } }, { 0.0f, 93.0f }, { 100.0f, 93.0f } },
        { 2, { { 50.0f, 0.0f }, { 99.0f, 79.85f } }, { 0.0f, 93.0f }, { 100.0f, 93.0f } },
        { 3, {}, { 0.0f, 93.0f }, { 100.0f, 20.0f } },
        { 4, { { 50.0f, 56.5f } }, { 0.0f, 93.0f }, { 99.0f, 20.002f } },
        { 5, { { 25.0f, 37.0f }, { 75.0f, 76.0f } }, { 0.0f, 93.0f }, { 100.0f, 20.0f } },
        { 6, { { 50.0f, 85.0f }, { 50.0f, 25.0f } }, { 10.0f, 85.0f }, { 90.0f, 25.0f } },
        { 7, { { 33.0f, 93.0f }, { 66.0f, 20.0f }, { 82.5f, 50.0f } }, { 0.0f, 50.0f }, { 100.0f, 50.0f } },
    };

    for (const auto& row : rows)
    {
        const auto points = pointsOf (waves->getPath (row.wave));
        ASSERT_FALSE (points.empty());
        EXPECT_NEAR (points.front().x, row.first.x, 0.01f) << row.wave;
        EXPECT_NEAR (points.front().y, row.first.y, 0.01f) << row.wave;
        EXPECT_NEAR (points.back().x, row.last.x, 0.01f) << row.wave;
        EXPECT_NEAR (points.back().y, row.last.y, 0.01f) << row.wave;
        for (const auto& p : row.mustPass)
            EXPECT_TRUE (std::any_of (points.begin(), points.end(),
                                      [p] (auto q) { return q.getDistanceFrom (p) < 0.01f; }))
                << "icon " << row.wave << " misses " << p.toString();
    }

    // The smooth shapes are a hundred segments; the sine arch overhangs the box on both sides.
    EXPECT_EQ (pointsOf (waves->getPath (0)).size(), 101u);
    // Wave 4 yields one point fewer than wave 0, although both are built from a hundred segments.
    EXPECT_EQ (pointsOf (waves->getPath (4)).size(), 100u);
    EXPECT_NEAR (waves->getPath (0).getBounds().getWidth(), 120.78f, 0.01f);
}

TEST (KwCLAF_LfoButton, FaceAndIconFollowStateTextAndEnablement)
{
    looktest::ScopedBaseLook base;
    juce::SharedResourcePointer<KwCLAF_LfoButton> look;
    // With these sizes, the face probe below sits at (3, 10).
    constexpr int w = 37, h = 20;

    struct Case
    {
        juce::String text;
        bool on, enabled;
        juce::Colour face;
        const KwIcons::Icon* icon; // nullptr: no icon
        juce::Colour iconColour;
    };
    const juce::Colour off (0xff474744), lit (0xff00a3a7);
    // Lower-case "sync" is expected to get no icon even when on, so the icon choice is
    // case-sensitive. A disabled, toggled-on "Sync" expects the off face and no icon.
    const std::vector<Case> cases {
        { "Sync", false, true, off, &KwIcons::svgMetronome, juce::Colour (0xffa5a5a5) },
        { "Sync", true, true, lit, &KwIcons::svgMetronome, juce::Colour (0xff202020) },
        { "Phi", true, true, lit, &KwIcons::svgPhi, juce::Colour (0xff202020) },
        { "Exp", false, true, off, &KwIcons::svgExp, juce::Colour (0xffa5a5a5) },
        { "Sat", false, true, off, &KwIcons::svgSat, juce::Colour (0xffa5a5a5) },
        { "SC", false, true, off, &KwIcons::svgSc, juce::Colour (0xffa5a5a5) },
        { "sync", true, true, lit, nullptr, {} },
        { "Sync", true, false, off, nullptr, {} },
    };

    for (const auto& c : cases)
    {
        Toggle t (*look, c.text, w, h);
        t.button.setToggleState (c.on, juce::dontSendNotification);
        // Enablement goes on the parent, and the button inherits it.
        t.parent.setEnabled (c.enabled);
        const auto painted = paint (t.parent);

        // Outside the rounded inner box the ground shows; at the left edge of the face, the face.
        EXPECT_TRUE (kwtest::pixelsAre (painted.image, { { 0, 0, juce::Colour (0xff515150) },
                                                         { 3, h / 2, faceAt (c.face, h, h / 2) } }))
            << c.text << " on " << c.on << " enabled " << c.enabled;

        // findIcon is called only when the case expects an icon, so a null result means that icon
        // was never filled.
        const auto* icon = c.icon != nullptr ? looktest::findIcon (painted.paths, c.icon->load()) : nullptr;
        EXPECT_EQ (icon != nullptr, c.icon != nullptr) << c.text;
        if (icon != nullptr)
        {
            // The icon takes the button's text colour: 0xffa5a5a5 when off and 0xff202020 when on,
            // as Toggle sets them.
            EXPECT_EQ (icon->colour, c.iconColour) << c.text;
        }
        if (c.icon == nullptr)
        {
            // With no icon expected, no path from KwIcons::allIcons may appear among the filled
            // paths at all.
            for (auto* any : KwIcons::allIcons())
                EXPECT_EQ (looktest::findIcon (painted.paths, any->load()), nullptr) << c.text;
        }
    }

    // "SC" stands inside a frame a tenth of the width narrower on every side.
    Toggle sc (*look, "SC", w, h);
    // Left in its default off state; only placement is checked here.
    const auto painted = paint (sc.parent);
    const auto* icon = looktest::findIcon (painted.paths, KwIcons::svgSc.load());
    ASSERT_NE (icon, nullptr);
    const auto box = KwIcons::svgSc.load().getBoundsTransformed (icon->transform);
    // m = int (0.2 × 20) = 4, giving a frame of (0, 4, 37, 12). Reducing that by 3.7 leaves (3.7,
    // 7.7, 29.6, 4.6).
    const auto m = (int) (0.2f * h);
    const auto frame = juce::Rectangle<float> (0.0f, (float) m, (float) w, (float) (h - 2 * m)).reduced (0.1f * w);
    EXPECT_TRUE (frame.expanded (0.01f).contains (box));
    // The icon keeps its proportions, so it fills the frame along at least one axis: its width or
    // its height equals the frame's.
    EXPECT_TRUE (std::abs (box.getWidth() - frame.getWidth()) < 0.01f || std::abs (box.getHeight() - frame.getHeight()) < 0.01f);
}

TEST (KwCLAF_WaveformButton, ConnectedCornersAreSquareAndIconsFollowTheText)
{
    looktest::ScopedBaseLook base;
    juce::SharedResourcePointer<KwCLAF_WaveformButton> look;
    juce::SharedResourcePointer<LfoWavePath> waves;
    constexpr int w = 32, h = 22;

    // Corner probes: a rounded corner shows the ground, a square one the dark edge.
    const juce::Colour ground (0xff494948);
    // A square corner shows the button's dark edge, with brightness under 0.1; a rounded corner
    // lets the ground through.
    const auto isDark = [] (juce::Colour c) { return c.getBrightness() < 0.1f; };
    struct Case
    {
        juce::String text;
        int edges;
        bool on;
        int iconNumber;
    };
    // "Sin" maps to wave 0, "Rnd" to 7 and "UpDown" to 5. The unmatched "noise" is expected to
    // fall back to wave 0.
    const std::vector<Case> cases {
        { "Sin", juce::Button::ConnectedOnRight | juce::Button::ConnectedOnBottom, true, 0 },
        { "Rnd", juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnTop, false, 7 },
        { "UpDown", juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom,
          false, 5 },
        { "noise", 0, true, 0 },
    };

    for (const auto& c : cases)
    {
        Toggle t (*look, c.text, w, h);
        t.button.setConnectedEdges (c.edges);
        t.button.setToggleState (c.on, juce::dontSendNotification);
        const auto painted = paint (t.parent);

        // A corner is square when either edge touching it is connected. For "Sin" (right and
        // bottom), only the top-left corner stays rounded.
        const std::array<std::pair<juce::Point<int>, bool>, 4> corners { {
            { { 0, 0 }, (c.edges & (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnTop)) != 0 },
            { { w - 1, 0 }, (c.edges & (juce::Button::ConnectedOnRight | juce::Button::ConnectedOnTop)) != 0 },
            { { 0, h - 1 }, (c.edges & (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnBottom)) != 0 },
            { { w - 1, h - 1 }, (c.edges & (juce::Button::ConnectedOnRight | juce::Button::ConnectedOnBottom)) != 0 },
        } };
        for (const auto& [at, square] : corners)
        {
            const auto pixel = painted.image.getPixelAt (at.x, at.y);
            if (square)
                EXPECT_TRUE (isDark (pixel)) << c.text << " " << at.toString();
            else
                EXPECT_TRUE (colourNear (pixel, ground)) << c.text << " " << at.toString();
        }

        // The icon is the last thing filled: the stroke of the named wave fitted into the
        // frame inset by a fifth of the height, in the on or off text colour.
        ASSERT_FALSE (painted.paths.empty());
        // The icon stroke is the last path filled, after the face and edges.
        const auto& stroke = painted.paths.back();
        EXPECT_EQ (stroke.colour, juce::Colour (c.on ? 0xff202020 : 0xffa5a5a5)) << c.text;
        // m = (float) (int) (0.2 × 22) = 4, so the frame is (4, 4, 24, 14).
        const auto m = (float) (int) (0.2f * h);
        const auto frame = juce::Rectangle<float> (m, m, w - 2 * m, h - 2 * m);
        // The wave's bounds after scaling to fit the frame, keeping proportions and centring it.
        // The drawn stroke is compared against these.
        const auto fitted = waves->getPath (c.iconNumber).getBounds().transformedBy (
            waves->getPath (c.iconNumber).getTransformToScaleToFit (frame, true, juce::Justification::centred));
        const auto drawn = stroke.path.getBoundsTransformed (stroke.transform);
        // The centre may drift by 0.6 pixels; the width allows 1.26 extra, with a 1.3 tolerance.
        EXPECT_NEAR (drawn.getCentreX(), fitted.getCentreX(), 0.6f) << c.text;
        EXPECT_NEAR (drawn.getWidth(), fitted.getWidth() + 1.26f, 1.3f) << c.text; // plus the stroke
    }
}

TEST (KwCLAF_MacroKnob, FaintTrackBrightArcAndDimmedWhenDisabled)
{
    looktest::ScopedBaseLook base;
    juce::SharedResourcePointer<KwCLAF_MacroKnob> look;
    constexpr int w = 56, h = 53;
    const juce::Colour background (0xff282828), value (0xfffdede4);

    // Geometry of this size: caption 16, gap 3, knob 34 high: radius 17 about (28, 36).
    const auto top = juce::Point<int> (28, 36 - juce::roundToInt (0.95f * 17.0f));
    // The faint track is the value colour at alpha 0x33 laid over the background.
    const auto faint = background.overlaidWith (value.withAlpha ((juce::uint8) 0x33));

    struct Case
    {
        double position;
        bool enabled;
        juce::Colour atTwelve;
    };
    // Twelve o'clock is 2π, halfway through the 1.2π to 2.8π range: (2π − 1.2π) / 1.6π = 0.5. So
    // 0.4 leaves the probe on the faint track, 0.6 covers it with the bright arc, and disabling at
    // 1.0 shows it faint.
    const std::vector<Case> cases { { 0.0, true, faint }, { 1.0, true, value.brighter (0.1f) },
                                    { 1.0, false, faint }, { 0.4, true, faint }, { 0.6, true, value.brighter (0.1f) } };

    for (const auto& c : cases)
    {
        juce::Component parent;
        parent.setSize (w, h);
        juce::Slider knob;
        parent.addAndMakeVisible (knob);
        knob.setName ("Macro3");
        knob.setRange (0.0, 1.0);
        knob.setLookAndFeel (&*look);
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
        // The rotary range spans 1.6π, with stop-at-end true.
        knob.setRotaryParameters (1.2f * juce::MathConstants<float>::pi, 2.8f * juce::MathConstants<float>::pi, true);
        knob.setColour (juce::Slider::backgroundColourId, background);
        knob.setColour (juce::Slider::trackColourId, value);
        knob.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffdddddd));
        knob.setBounds (0, 0, w, h);
        knob.setValue (c.position, juce::dontSendNotification);
        parent.setEnabled (c.enabled);

        const auto painted = paint (parent);
        // Tolerance 3 per channel. (1, 52) must show plain background in the knob's bottom-left
        // corner.
        EXPECT_TRUE (kwtest::pixelsAre (painted.image, { { 1, h - 1, background }, { top.x, top.y, c.atTwelve } }, 3))
            << c.position << " enabled " << c.enabled;

        // The pointer bar in the value colour only while enabled.
        const auto pointerDrawn = std::any_of (painted.paths.begin(), painted.paths.end(),
                                               [&] (const auto& p) { return p.colour == value; });
        EXPECT_EQ (pointerDrawn, c.enabled);
        ASSERT_FALSE (painted.fonts.empty());
        // The last font selected, the caption's, must be the "SemiBold" typeface.
        EXPECT_EQ (painted.fonts.back().getTypefaceName(), "SemiBold");
        // Detaches the look before the knob goes out of scope at the end of the iteration.
        knob.setLookAndFeel (nullptr);
    }
}
