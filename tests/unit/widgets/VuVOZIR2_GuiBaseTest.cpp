/*
 * Tests the VuVOZIR2_GuiBase panel base. The colour theme is shared through a
 * SharedResourcePointer, with its colours checked by index. Further tests cover the panel's
 * default members and parameter-id prefixes, and how setBaseColor reaches updateCompColor. They
 * also check that destroying a panel detaches its children and that makePanelKnob sets up a rotary
 * knob. The last tests check that value pop-ups are pointed at the editor on the first layout
 * only, and only when the panel already sits inside that editor.
 */
#include "widgets/VuVOZIR2_GuiBase.h"

#include "editor/UiGestures.h"
#include "plugin/ProcessorTestSupport.h"
#include "support/RenderSupport.h"

#include <gtest/gtest.h>

namespace
{
// A theme index and the ARGB value expected there.
struct ThemeRow
{
    int index;
    juce::uint32 argb;
};

TEST (ColorTheme, HoldsTheTwentyOneColoursByIndex)
{
    const ThemeRow rows[] = {
        { 0, 0xff262624 },  { 1, 0xff4b4b48 },  { 2, 0xff494948 },  { 3, 0xff020202 },  { 4, 0xff1a1a19 },
        { 5, 0xff373736 },  { 6, 0xff272726 },  { 7, 0xff3cb37a },  { 8, 0xff1781c7 },  { 9, 0xffee7800 },
        { 10, 0xfff09199 }, { 11, 0xffffdc00 }, { 12, 0xffea5550 }, { 13, 0xffbbdbf3 }, { 14, 0xff909090 },
        { 15, 0xff00a3a7 }, { 16, 0xffe62f8b }, { 17, 0xfffdede4 }, { 18, 0xffcccccc }, { 19, 0xff248984 },
        { 20, 0xffffffff },
    };
    // Stops the test when the table and numColours disagree, before any index is read.
    ASSERT_EQ (std::size (rows), (size_t) VuVOZIR2_ColorTheme::numColours);

    VuVOZIR2_ColorTheme theme;
    for (const auto& row : rows)
        EXPECT_EQ (theme[row.index].getARGB(), row.argb) << "colour " << row.index;
}

TEST (ColorTheme, PanelsShareOneThemeThatTheLastHolderReleases)
{
    // The observer holds its own reference, so the count with both panels alive is 3 (observer, a,
    // b). The observer also keeps the same theme alive after the panels go.
    juce::SharedResourcePointer<VuVOZIR2_ColorTheme> observer;
    const VuVOZIR2_ColorTheme* first = nullptr;
    {
        VuVOZIR2_GuiBase a;
        VuVOZIR2_GuiBase b;
        EXPECT_EQ (&*a.theme, &*b.theme);
        EXPECT_EQ (observer.getReferenceCount(), 3);
        first = &*a.theme;
    }
    EXPECT_EQ (observer.getReferenceCount(), 1);
    EXPECT_EQ (&*observer, first);
}

TEST (GuiBase, StartsWithTheDocumentedMembers)
{
    VuVOZIR2_GuiBase panel;
    // Bounds start as empty rectangles at the origin.
    EXPECT_TRUE (panel.guiBounds.isEmpty() && panel.guiBounds.getPosition().isOrigin());
    EXPECT_TRUE (panel.guiBoundsF.isEmpty() && panel.guiBoundsF.getPosition().isOrigin());
    EXPECT_EQ (panel.baseColor.getARGB(), 0xffffffffu);
    EXPECT_TRUE (panel.popupParentPending);

    // The 27 divisions run from longest to shortest. Each dotted value comes before the triplet of
    // the next longer note: 2/1D is 3 bars, 4/1T is 8/3 bars, and 2/1 is 2 bars.
    const juce::StringArray divisions { "16/1", "8/1",  "4/1",   "2/1D", "4/1T",  "2/1",  "1/1D", "2/1T",  "1/1",
                                        "1/2D", "1/1T", "1/2",   "1/4D", "1/2T",  "1/4",  "1/8D", "1/4T",  "1/8",
                                        "1/16D", "1/8T", "1/16", "1/32D", "1/16T", "1/32", "1/64D", "1/32T", "1/64" };
    ASSERT_EQ (divisions.size(), (int) panel.tempoSyncNames.size());
    for (int i = 0; i < divisions.size(); ++i)
        EXPECT_EQ (panel.tempoSyncNames[(size_t) i], divisions[i]) << "division " << i;

    EXPECT_EQ (juce::StringArray (panel.bandIdPrefixes.data(), 3).joinIntoString ("|"), "low_|mid_|high_");
    for (int unit = 0; unit < 8; ++unit)
        EXPECT_EQ (panel.unitIdPrefixes[(size_t) unit], "unit" + juce::String (unit + 1) + "_");
    // An id is a band prefix, then a unit prefix, then the control's own name; unit index 2 gives
    // "unit3_".
    EXPECT_EQ (panel.bandIdPrefixes[0] + panel.unitIdPrefixes[2] + "knob1", "low_unit3_knob1");
}

// Counts the calls that setBaseColor makes to updateCompColor.
struct ColourCountingPanel : VuVOZIR2_GuiBase
{
    void updateCompColor() override { ++updates; }
    int updates = 0;
};

TEST (GuiBase, SetBaseColorStoresTheColourThenAsksForAnUpdate)
{
    ColourCountingPanel panel;
    juce::Colour colour (0xff123456);
    panel.setBaseColor (colour);
    EXPECT_EQ (panel.baseColor, colour);
    EXPECT_EQ (panel.updates, 1);

    // A panel without an override still stores the colour.
    VuVOZIR2_GuiBase plain;
    plain.setBaseColor (colour);
    EXPECT_EQ (plain.baseColor, colour);
}

TEST (GuiBase, DestructionLeavesChildrenAliveAndParentless)
{
    // The child is declared first, so it outlives the panel, and the panel's destruction must
    // leave it with no parent.
    juce::Component child;
    {
        VuVOZIR2_GuiBase panel;
        panel.addAndMakeVisible (child);
        ASSERT_EQ (child.getParentComponent(), &panel);
    }
    EXPECT_EQ (child.getParentComponent(), nullptr);
}

TEST (GuiBase, MakePanelKnobSetsUpAStandardRotaryKnob)
{
    VuVOZIR2_GuiBase panel;
    juce::LookAndFeel_V4 look;
    juce::Slider knob;
    juce::Component unused;
    panel.makePanelKnob (knob, look, "Rate", "Rate  :  sets the speed", true, &unused);

    EXPECT_EQ (knob.getParentComponent(), &panel);
    EXPECT_TRUE (knob.isVisible());
    EXPECT_EQ (knob.getName(), "Rate");
    EXPECT_EQ (knob.getTooltip(), "Rate  :  sets the speed");
    EXPECT_EQ (&knob.getLookAndFeel(), &look);
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_FALSE (knob.isTextBoxEditable());
    EXPECT_EQ (knob.getTextBoxWidth(), 20);
    EXPECT_EQ (knob.getTextBoxHeight(), 20);

    const auto rotary = knob.getRotaryParameters();
    // The knob turns from 1.2π to 2.8π, a span of 1.6π, and stops at both ends.
    EXPECT_FLOAT_EQ (rotary.startAngleRadians, 1.2f * juce::MathConstants<float>::pi);
    EXPECT_FLOAT_EQ (rotary.endAngleRadians, 2.8f * juce::MathConstants<float>::pi);
    EXPECT_TRUE (rotary.stopAtEnd);

    EXPECT_EQ (knob.getMinimum(), 0.0);
    EXPECT_EQ (knob.getMaximum(), 1.0);
    EXPECT_EQ (knob.getInterval(), 0.0);
    EXPECT_EQ (knob.findColour (juce::Slider::rotarySliderOutlineColourId).getARGB(), 0xff000000u);
    EXPECT_EQ (knob.findColour (juce::Slider::textBoxTextColourId).getARGB(), 0xffccccccu);

    // Clears the knob's look-and-feel before the local look-and-feel is destroyed.
    knob.setLookAndFeel (nullptr);
}

// A panel whose knob gets its value pop-up at the first layout, as the LFO panels do.
struct PopupPanel : VuVOZIR2_GuiBase
{
    // No pop-up parent is given here; the first layout supplies it.
    PopupPanel() { makePanelKnob (knob, look, "Rate", {}, false, nullptr); }
    // The knob stops referring to the look-and-feel before the members are destroyed.
    ~PopupPanel() override { knob.setLookAndFeel (nullptr); }

    void resized() override
    {
        resize_guiBounds();
        knob.setBounds (guiBounds.reduced (4));
    }

    // The tests expect this to clear popupParentPending on the first layout, whether or not an
    // editor encloses the panel.
    void resize_guiBounds() override
    {
        guiBounds = getLocalBounds();
        guiBoundsF = guiBounds.toFloat();
        pointPopupsAtEditorOnFirstLayout ({ &knob });
    }

    juce::LookAndFeel_V4 look;
    juce::Slider knob;
};

class GuiBasePopups : public ProcessorTest
{
protected:
    std::unique_ptr<juce::AudioProcessorEditor> editor { processor->createEditorIfNeeded() };
};

TEST_F (GuiBasePopups, FirstLayoutBelowTheWindowPointsPopupsAtIt)
{
    PopupPanel panel;
    editor->addAndMakeVisible (panel);
    // This first layout happens while the panel is already inside the editor.
    kwtest::layOut (panel, 100, 100);

    EXPECT_FALSE (panel.popupParentPending);
    // A press on the knob shows its pop-up inside the editor.
    EXPECT_EQ (kwtest::popupParentAfterPress (panel.knob), editor.get());
    editor->removeChildComponent (&panel);
}

TEST_F (GuiBasePopups, FirstLayoutAwayFromTheWindowClearsTheFlagWithoutPopups)
{
    PopupPanel panel;
    // A first layout with no parent still clears the flag.
    kwtest::layOut (panel, 100, 100);
    EXPECT_FALSE (panel.popupParentPending);

    // Added later: the first layout is over, so the knob stays without pop-ups.
    editor->addAndMakeVisible (panel);
    // A second layout at a new size runs resized again, but the pop-ups stay unset.
    kwtest::layOut (panel, 120, 100);
    EXPECT_EQ (kwtest::popupParentAfterPress (panel.knob), nullptr);
    editor->removeChildComponent (&panel);
}
} // namespace
