/*
 * Checks the centre snapping of the slider strip and of FxKnob. Both snap a value to 0.5 only when
 * it lies strictly between two single-precision bounds: 0.47f and 0.53f for the strip, 0.49f and
 * 0.51f for the knob. FxKnob snaps only when its name is exactly one of the detent names listed by
 * FxUnitShared. Snapping happens on a user's drag and never when code sets the value.
 */
#include "widgets/FxKnob.h"
#include "widgets/VuVOZIR2_GuiBase.h"

#include "editor/UiGestures.h"

#include <gtest/gtest.h>

namespace
{
// A value passed to snapValue and the value it must return.
struct SnapRow
{
    double attempted;
    double expected;
};

TEST (SnapSliderCenter, SnapsStrictlyInsideTheSinglePrecisionBounds)
{
    // 0.47 as a double lies just above 0.47f, so it snaps; 0.47f itself and anything below it
    // stay. At the top, 0.52999 snaps while 0.53 and 0.53f stay. The ends 0.0 and 1.0 are left as
    // they are.
    const SnapRow rows[] = {
        { 0.47, 0.5 },  // just above 0.47f
        { 0.4699999, 0.4699999 },
        { (double) 0.47f, (double) 0.47f },
        { 0.5, 0.5 },
        { 0.52999, 0.5 },
        { 0.53, 0.53 }, // 0.53 lies above 0.53f
        { (double) 0.53f, (double) 0.53f },
        { 0.54, 0.54 },
        { 0.0, 0.0 },
        { 1.0, 1.0 },
    };
    // snapValue is called directly with absoluteDrag, so the slider needs no range or size here.
    VuVOZIR2_GuiBase::SnapSlider_Center slider;
    for (const auto& row : rows)
        EXPECT_EQ (slider.snapValue (row.attempted, juce::Slider::absoluteDrag), row.expected)
            << "attempted " << row.attempted;
}

struct NamedSnapRow
{
    const char* name;
    double attempted;
    double expected;
};

TEST (FxKnob, SnapsOnlyCentreDetentNamesStrictlyInsideTheBounds)
{
    // Names are compared exactly: the trailing spaces of "Attack " and "Sustain " count, as do
    // case ("LOW") and a leading space (" Offset"). An empty name does not snap.
    const NamedSnapRow rows[] = {
        { "Offset", 0.495, 0.5 },     { "Offset", 0.49, 0.49 },       { "Offset", 0.51, 0.51 },
        { "Offset", 0.6, 0.6 },       { "Offset", 0.5099, 0.5 },      { "Offset", (double) 0.49f, (double) 0.49f },
        { "L-R Offst", 0.505, 0.5 },  { "L-Shift", 0.495, 0.5 },      { "R-Shift", 0.495, 0.5 },
        { "Attack ", 0.495, 0.5 },    { "Sustain ", 0.495, 0.5 },     { "low", 0.495, 0.5 },
        { "mid", 0.495, 0.5 },        { "high", 0.495, 0.5 },         { "Spread", 0.495, 0.5 },
        { "F-Shift", 0.495, 0.5 },    { "Attack", 0.495, 0.495 },     { "Sustain", 0.495, 0.495 },
        { "LOW", 0.495, 0.495 },      { "", 0.495, 0.495 },           { "Rate", 0.495, 0.495 },
        { " Offset", 0.495, 0.495 },
    };
    for (const auto& row : rows)
    {
        // Each row gets a new knob, so no name from an earlier row carries over.
        FxKnob knob;
        knob.setName (row.name);
        EXPECT_EQ (knob.snapValue (row.attempted, juce::Slider::absoluteDrag), row.expected)
            << "\"" << row.name << "\" attempted " << row.attempted;
    }
}

// Joining with "|" checks the order and the exact strings at once, trailing spaces included.
TEST (FxUnitShared, ListsTheElevenCentreDetentNamesInOrder)
{
    juce::SharedResourcePointer<FxUnitShared> shared;
    EXPECT_EQ (shared->centreDetentNames.joinIntoString ("|"),
               "L-R Offst|Offset|L-Shift|R-Shift|Attack |Sustain |low|mid|high|Spread|F-Shift");
}

// A drag that ends near the middle snaps; the same value set by code (host, attachment) does not.
TEST (SnappingSliders, OnlyUserGesturesSnap)
{
    VuVOZIR2_GuiBase::SnapSlider_Center strip;
    FxKnob detent, plain;
    detent.setName ("Offset");
    plain.setName ("Rate");

    // With a sensitivity of 1000, a full range of 1.0 takes 1000 pixels of drag, so 196 pixels
    // move the value by 0.196.
    for (juce::Slider* slider : { (juce::Slider*) &strip, (juce::Slider*) &detent, (juce::Slider*) &plain })
    {
        slider->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider->setRange (0.0, 1.0, 0.0);
        slider->setMouseDragSensitivity (1000);
        slider->setSize (60, 60);
        // A value of 0.495 set by code is kept, even by the two sliders that snap.
        slider->setValue (0.495, juce::dontSendNotification);
        EXPECT_EQ (slider->getValue(), 0.495) << slider->getName();

        // A drag from 0.3 ends at 0.496, inside both pairs of bounds.
        slider->setValue (0.3, juce::dontSendNotification);
        kwtest::dragUp (*slider, 196.0f); // 0.3 + 196/1000 = 0.496
    }
    EXPECT_EQ (strip.getValue(), 0.5);
    EXPECT_EQ (detent.getValue(), 0.5);
    // A drag of the plain knob ends at 0.496 only within floating-point rounding, so the check
    // uses a tolerance.
    EXPECT_NEAR (plain.getValue(), 0.496, 1e-9);
}
} // namespace
