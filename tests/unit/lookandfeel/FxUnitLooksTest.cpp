/*
 * Render tests for the effect-unit looks: the effect knob, the modulation slot knob, the mix
 * fader, the smoothing value text and the effect buttons. Static helpers such as geometryFor,
 * trackThickness, thumbArea, valueText and twoChoicesFor are checked by value. The looks are then
 * attached to real sliders and buttons, rendered with kwtest::render and probed with
 * kwtest::pixelsAre at chosen pixels within a colour tolerance. Each case sets the look before
 * rendering and clears it with setLookAndFeel (nullptr) before the component goes out of scope.
 */
#include "lookandfeel/KwCLAF_FxButton.h"
#include "lookandfeel/KwCLAF_FxKnob.h"
#include "lookandfeel/KwCLAF_MixLevSlider.h"
#include "lookandfeel/KwCLAF_ModKnob.h"
#include "lookandfeel/KwCLAF_SmthSlider.h"

#include "support/RenderSupport.h"

#include <gtest/gtest.h>

namespace
{
// Set as each component's background and expected wherever nothing else is drawn, such as the
// corners.
const juce::Colour panelGrey (0xff494948);

// One knob render: the slider name chosen by the look, value, enabled flag, a single probe pixel
// with its expected colour, and a message naming the case.
struct KnobCase
{
    const char* name;
    double value;
    bool enabled;
    juce::Point<int> probe;
    juce::Colour expected;
    const char* what;
};

// A 60 x 70 effect knob: caption 21 high, knob from y 23, radius 23.5 about (30, 46.5).
TEST (KwCLAF_FxKnob, GeometryAndPixels)
{
    // The knob area runs from y 23 for 47 pixels, reaching the bottom at 70; half of 47 gives
    // radius 23.5 and centre 23 + 23.5 = 46.5.
    const auto g = KwCLAF_FxKnob::geometryFor (60, 70, 60);
    EXPECT_EQ (g.captionHeight, 21);
    EXPECT_EQ (g.knobTop, 23);
    EXPECT_EQ (g.knobHeight, 47);
    EXPECT_FLOAT_EQ (g.radius, 23.5f);
    EXPECT_FLOAT_EQ (g.centreY, 46.5f);
    EXPECT_FLOAT_EQ (g.arcThickness, 3.9f);
    // A 1-high area leaves no room for the knob, so the height and radius both collapse to 0.
    const auto zero = KwCLAF_FxKnob::geometryFor (60, 1, 60);
    EXPECT_EQ (zero.knobHeight, 0);
    EXPECT_EQ (zero.radius, 0.0f);

    juce::SharedResourcePointer<KwCLAF_FxKnob> look;
    // The "Env" and "Haas" prefixes are expected to be dropped from the caption, while "Time" is
    // shown as it is.
    EXPECT_EQ (look->captionFor ("EnvAtk"), "Atk");
    EXPECT_EQ (look->captionFor ("HaasGain"), "Gain");
    EXPECT_EQ (look->captionFor ("Time"), "Time");
    // Only the exact name "Attack " with its trailing space counts as a centre-detent knob;
    // "Attack" and "LOW" do not.
    EXPECT_TRUE (look->isCentreDetent ("Attack "));
    EXPECT_FALSE (look->isCentreDetent ("Attack"));
    EXPECT_FALSE (look->isCentreDetent ("LOW"));

    const juce::Colour track (0xff3cb37a);
    const juce::Colour pointer (0xffe7e7e7);
    const KnobCase cases[] = {
        { "Time", 0.5, true, { 30, 38 }, pointer, "pointer up at the middle" },
        { "----", 0.5, true, { 30, 38 }, juce::Colour (0xff808080), "no pointer on an unused knob" },
        { "Time", 0.5, false, { 30, 38 }, juce::Colour (0xff808080), "no pointer while disabled" },
        { "Time", 1.0, true, { 30, 24 }, track, "a full arc reaches twelve o'clock" },
        { "L-R Offst", 1.0, true, { 30, 24 }, juce::Colour (0xff494948), "the detent gap stays open" },
        { "L-R Offst", 0.5, true, { 2, 2 }, panelGrey, "background" },
        // (20, 27) lies on the track at 1.85 pi, left of the gap.
        { "L-R Offst", 0.3, true, { 20, 27 }, track, "a detent arc runs from the value up to the gap" },
        { "L-R Offst", 0.7, true, { 20, 27 }, juce::Colour (0xff626261), "and from the gap to the value" },
        { "Time", 0.7, true, { 20, 27 }, track, "an ordinary arc starts at the track's start" },
        { "Type", 1.0, true, { 20, 27 }, panelGrey, "the filter-type knob has no track" },
        { "Type", 0.5, true, { 30, 38 }, pointer, "but keeps its pointer" },
    };
    for (const auto& c : cases)
    {
        juce::Slider knob;
        knob.setLookAndFeel (&look.get());
        knob.setName (c.name);
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
        // Angles in radians of 1.2 pi and 2.8 pi, so value 0.5 lands on 2 pi, which is twelve
        // o'clock, as the middle-pointer cases expect.
        knob.setRotaryParameters (3.7699112f, 8.796459f, true);
        knob.setRange (0.0, 1.0);
        knob.setColour (juce::Slider::backgroundColourId, panelGrey);
        knob.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xff626261));
        knob.setColour (juce::Slider::trackColourId, track);
        knob.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffececec));
        knob.setValue (c.value, juce::dontSendNotification);
        knob.setEnabled (c.enabled);
        const auto image = kwtest::render (knob, 60, 70, 1.0f, juce::String ("fxknob-") + c.what);
        // Tolerance 12 allows for antialiasing at the probe.
        EXPECT_TRUE (kwtest::pixelsAre (image, { { c.probe.x, c.probe.y, c.expected } }, 12)) << c.what;
        knob.setLookAndFeel (nullptr);
    }
}

TEST (KwCLAF_ModKnob, DigitsAndEmptySlots)
{
    juce::SharedResourcePointer<KwCLAF_ModKnob> look;
    const std::pair<const char*, const char*> tags[] = { { "L3", "3" }, { "E2", "2" }, { "M4", "4" },
                                                         { "-", "" },   { "", "" },   { "l3", "" } };
    // The digit comes from an upper-case tag: lowercase "l3", "-" and the empty suffix all give an
    // empty string.
    for (const auto& [suffix, digit] : tags)
        EXPECT_EQ (look->digitFor (suffix), digit) << suffix;

    juce::Slider slot;
    slot.setLookAndFeel (&look.get());
    slot.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slot.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
    // Again the midpoint of the two angles is 2 pi, so depth 0.5 sits at twelve o'clock and leaves
    // no pie.
    slot.setRotaryParameters (3.2986722f, 9.2676983f, true);
    slot.setRange (0.0, 1.0);
    slot.setColour (juce::Slider::backgroundColourId, panelGrey);
    slot.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff303030));
    slot.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xff60605f));
    slot.setColour (juce::Slider::trackColourId, juce::Colour (0xff00a3a7));
    slot.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xff00a3a7));

    // Depth 1: the pie covers the right half; depth 0.5 leaves the bare ring.
    slot.setTextValueSuffix ("L1");
    slot.setValue (1.0, juce::dontSendNotification);
    // The pie is expected as a translucent fill laid over the outline colour.
    const auto pieColour = juce::Colour (0xff60605f).overlaidWith (juce::Colour (0xc40ca7ab));
    auto image = kwtest::render (slot, 40, 40, 1.0f, "modknob-l1-full");
    EXPECT_TRUE (kwtest::pixelsAre (image, { { 37, 20, pieColour }, { 3, 20, juce::Colour (0xff60605f) },
                                             { 0, 0, panelGrey } }, 6));
    // Depth 0.25: the pie runs from twelve o'clock back to 0.475 pi on the left.
    slot.setValue (0.25, juce::dontSendNotification);
    image = kwtest::render (slot, 40, 40, 1.0f, "modknob-l1-negative");
    EXPECT_TRUE (kwtest::pixelsAre (image, { { 8, 8, pieColour }, { 37, 20, juce::Colour (0xff60605f) } }, 6));
    slot.setValue (0.5, juce::dontSendNotification);
    image = kwtest::render (slot, 40, 40, 1.0f, "modknob-l1-none");
    EXPECT_TRUE (kwtest::pixelsAre (image, { { 37, 20, juce::Colour (0xff60605f) } }, 6));

    // A "-" suffix marks an empty slot; only the background corner is checked.
    slot.setTextValueSuffix ("-");
    image = kwtest::render (slot, 40, 40, 1.0f, "modknob-empty");
    EXPECT_TRUE (kwtest::pixelsAre (image, { { 0, 0, panelGrey } }));
    slot.setLookAndFeel (nullptr);
}

TEST (KwCLAF_MixLevSlider, ThumbAndValueLineFollowTheState)
{
    // The thickness grows with width but is expected to stay at 2 for width 10 and at 12 for width
    // 200, with 5.2 for width 40.
    EXPECT_EQ (KwCLAF_MixLevSlider::trackThickness (10), 2.0f);
    EXPECT_FLOAT_EQ (KwCLAF_MixLevSlider::trackThickness (40), 5.2f);
    EXPECT_EQ (KwCLAF_MixLevSlider::trackThickness (200), 12.0f);
    // The thumb area is expected to be 33 × 23, centred on the given point.
    EXPECT_EQ (KwCLAF_MixLevSlider::thumbArea (40, 125, { 20.0f, 60.0f }), juce::Rectangle<float> (3.0f, 49.0f, 33.0f, 23.0f).withCentre ({ 20.0f, 60.0f }));

    juce::SharedResourcePointer<KwCLAF_MixLevSlider> look;
    for (const bool enabled : { true, false })
    {
        juce::Slider fader;
        fader.setLookAndFeel (&look.get());
        fader.setSliderStyle (juce::Slider::LinearVertical);
        fader.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
        fader.setRange (0.0, 1.0);
        fader.setValue (0.5, juce::dontSendNotification);
        fader.setColour (juce::Slider::backgroundColourId, panelGrey);
        fader.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xff232323));
        fader.setColour (juce::Slider::trackColourId, juce::Colour (0xff3cb37a));
        fader.setEnabled (enabled);
        const auto image = kwtest::render (fader, 40, 125, 1.0f, enabled ? "fader-enabled" : "fader-disabled");
        // The framework keeps the thumb radius (12) clear at both ends: the track ends at y 113.
        const int centreY = 125 / 2;
        // (20, 108) lies below the thumb, on the value line, which is expected in the track colour
        // when enabled and the outline colour when disabled.
        EXPECT_TRUE (kwtest::pixelsAre (image, { { 1, 1, panelGrey },
                                                 { 20, centreY, enabled ? juce::Colour (0xffdddddd) : juce::Colour (0xff505050) },
                                                 { 20, 108, enabled ? juce::Colour (0xff3cb37a) : juce::Colour (0xff232323) } }, 3))
            << (enabled ? "enabled" : "disabled");
        fader.setLookAndFeel (nullptr);
    }
}

TEST (KwCLAF_SmthSlider, ValueTextIsPaddedToThreeDigits)
{
    // The value is shown as a percentage padded to three digits with any fraction dropped: 0.123
    // gives 12.3, then "012 %".
    EXPECT_EQ (KwCLAF_SmthSlider::valueText (0.0), "000 %");
    EXPECT_EQ (KwCLAF_SmthSlider::valueText (0.05), "005 %");
    EXPECT_EQ (KwCLAF_SmthSlider::valueText (0.123), "012 %");
    EXPECT_EQ (KwCLAF_SmthSlider::valueText (0.5), "050 %");
    EXPECT_EQ (KwCLAF_SmthSlider::valueText (1.0), "100 %");
}

TEST (KwCLAF_FxButton, TwoChoiceKeysAndBodies)
{
    // Keys match exactly: lowercase, a trailing space and spaced variants all give nullptr.
    ASSERT_NE (KwCLAF_FxButton::twoChoicesFor ("4/1/8/1"), nullptr);
    EXPECT_STREQ (KwCLAF_FxButton::twoChoicesFor ("4/1/8/1")->right, "16/1");
    EXPECT_FLOAT_EQ (KwCLAF_FxButton::twoChoicesFor ("+/-")->pointHeight, 1.7f);
    for (const auto* plain : { "Sync", "----", "lp/hp", "LP/HP ", "Sin / Tri" })
        EXPECT_EQ (KwCLAF_FxButton::twoChoicesFor (plain), nullptr) << plain;

    juce::SharedResourcePointer<KwCLAF_FxButton> look;
    const juce::Colour category (0xff3cb37a);
    struct Case
    {
        const char* text;
        bool on;
        bool enabled;
        juce::Point<int> probe;
        bool highlighted; // the probe sits on the category colour
    };
    // A plain switch is expected to be highlighted only when it is on and enabled. For the
    // two-caption "LP/HP", off highlights the left half and on highlights the right, and "----" is
    // never highlighted.
    const Case cases[] = {
        { "Sync", true, true, { 30, 10 }, true },
        { "Sync", false, true, { 30, 10 }, false },
        { "Sync", true, false, { 30, 10 }, false },
        { "LP/HP", false, true, { 5, 10 }, true },
        { "LP/HP", false, true, { 55, 10 }, false },
        { "LP/HP", true, true, { 55, 10 }, true },
        { "----", true, true, { 30, 10 }, false },
        { "+/-", false, true, { 5, 10 }, true },
        { "4/1/8/1", true, true, { 55, 10 }, true },
    };
    for (const auto& c : cases)
    {
        juce::TextButton button (c.text);
        button.setLookAndFeel (&look.get());
        button.setClickingTogglesState (true);
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setEnabled (c.enabled);
        button.setColour (juce::TextButton::buttonOnColourId, category);
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff474744));
        button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffa5a5a5));
        button.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff202020));
        const auto image = kwtest::render (button, 60, 20, 1.0f,
                                           juce::String ("fxbutton-") + juce::String (c.text).replace ("/", "-")
                                               + (c.on ? "-on" : "-off") + (c.enabled ? "" : "-disabled"));
        kwtest::render (button, 4.0f, juce::String ("fxbutton-x4-") + juce::String (c.text).replace ("/", "-") + (c.on ? "-on" : "-off"));
        const auto pixel = image.getPixelAt (c.probe.x, c.probe.y);
        // The gradient runs from 15 % brighter to 15 % darker; the hue tells the two bases apart.
        const bool onCategory = pixel.getGreen() > pixel.getRed() + 30;
        EXPECT_EQ (onCategory, c.highlighted) << c.text << " on " << c.on << " enabled " << c.enabled;
        // A two-caption highlight covers its half up to the corner; plain switches keep it.
        if (KwCLAF_FxButton::twoChoicesFor (c.text) == nullptr)
        {
            EXPECT_TRUE (kwtest::pixelsAre (image, { { 0, 0, panelGrey } })) << c.text;
        }
        button.setLookAndFeel (nullptr);
    }
}
} // namespace
