/*
 * Tests a modulation slot that pairs a depth knob with a source choice, bound to a real
 * processor's parameter store. Each test binds the slot with setAttachments, drives it through
 * text and snap queries, drag-and-drop calls, mouse presses or sourceMenuChosen, and then reads
 * back the stored source and depth and the knob's suffix and colours. setAttachments comes before
 * anything that touches parameters, because its four numbers pick which band, unit, control and
 * slot IDs the slot reads and writes.
 */
#include "fxunit/FxModKnob.h"
#include "plugin/PluginProcessor.h"
#include "plugin/ScopedHome.h"

#include "editor/UiGestures.h"

#include <gtest/gtest.h>

namespace
{
struct SlotFixture : ::testing::Test
{
    // Declared first, so it is built before the processor and destroyed after it.
    ScopedHome home;
    Vuvozir2AudioProcessor processor;
    // A reference into the processor's own state; valid because members initialise in declaration
    // order and the processor comes first.
    juce::AudioProcessorValueTreeState& store = *processor.getValueTreeState();
    FxModKnob slot;

    // Plain, not normalised, value, so a source parameter reads as its index: E2 reads 6.0.
    float parameter (const juce::String& id) { return store.getRawParameterValue (id)->load(); }
};

TEST_F (SlotFixture, DepthTextAndCentreSnap)
{
    // Depth runs from -100% at 0 to +100% at 1 about a centre of 0.5. For example, 0.675 gives
    // (0.675 - 0.5) × 200 = 35, shown as "+35%". 0.5025 is half a percent and still shows "0%",
    // while 0.505 already shows "+1%". Zero carries no sign.
    const std::pair<double, const char*> texts[] = { { 0.5, "0%" },     { 1.0, "+100%" }, { 0.0, "-100%" },
                                                     { 0.5025, "0%" },  { 0.505, "+1%" },  { 0.675, "+35%" },
                                                     { 0.4975, "-1%" } };
    for (const auto& [value, text] : texts)
        EXPECT_EQ (slot.depthKnob.getTextFromValue (value), text) << value;

    // Values near the centre snap to it. 0.499, 0.503 and 0.4951 snap to 0.5, but 0.495 and 0.505
    // stay where they are, so the catch zone is just under 0.005 on each side. Values far off,
    // such as 0.2, pass through unchanged.
    const std::pair<double, double> snaps[] = { { 0.499, 0.5 }, { 0.503, 0.5 },  { 0.495, 0.495 },
                                                { 0.505, 0.505 }, { 0.4951, 0.5 }, { 0.2, 0.2 } };
    for (const auto& [attempt, result] : snaps)
        EXPECT_EQ (slot.depthKnob.snapValue (attempt, juce::Slider::absoluteDrag), result) << attempt;
}

TEST_F (SlotFixture, SourceShowsItsTagAndGroupColour)
{
    // Band 0, unit index 1, control index 2 and slot 0 bind to low_unit2_modsrc31, as the next
    // lines show; the unit, control and slot numbers appear one-based in the ID.
    slot.setAttachments (store, 0, 1, 2, 0);
    const VuVOZIR2_ColorTheme theme;
    // Each row is a source index, its suffix tag and a theme colour index. 0 is none ("-"), 1 to 4
    // are L1 to L4, 5 to 6 are E1 to E2, and 7 to 10 are M1 to M4. Each group has its own colour.
    const std::tuple<int, const char*, int> rows[] = { { 0, "-", 14 },  { 1, "L1", 15 }, { 4, "L4", 15 },
                                                       { 5, "E1", 16 }, { 6, "E2", 16 }, { 7, "M1", 17 },
                                                       { 10, "M4", 17 } };
    for (const auto& [source, tag, colour] : rows)
    {
        // setValueNotifyingHost takes a 0 to 1 value, so the source index is converted first.
        store.getParameter ("low_unit2_modsrc31")->setValueNotifyingHost (
            store.getParameter ("low_unit2_modsrc31")->convertTo0to1 ((float) source));
        EXPECT_EQ (slot.depthKnob.getTextValueSuffix(), tag);
        EXPECT_EQ (slot.depthKnob.findColour (juce::Slider::trackColourId), theme.getColour (colour));
        EXPECT_EQ (slot.depthKnob.findColour (juce::Slider::textBoxTextColourId), theme.getColour (colour));
    }
}

TEST_F (SlotFixture, DroppingASourceAssignsItAndKeepsTheDepth)
{
    // These arguments bind to mid_unit1_modsrc12 and mid_unit1_moddep12.
    slot.setAttachments (store, 1, 0, 0, 1);
    // A depth is set before the drop, so the test can show that a drop leaves it alone.
    slot.depthKnob.setValue (0.8, juce::sendNotificationSync);
    juce::Component source;
    auto details = [&] (const juce::var& description)
    { return juce::DragAndDropTarget::SourceDetails (description, &source, {}); };

    // Refused names: a name of no source group, wrong capitals, an LFO past 4, an empty name and
    // an embedded space.
    for (const auto* refused : { "low3", "LFO1", "lfo5", "", "env 2" })
        EXPECT_FALSE (slot.isInterestedInDragSource (details (refused))) << refused;

    // An accepted source highlights the knob background while it hovers. Leaving restores theme
    // colour 2, and a refused name never changes it.
    slot.itemDragEnter (details ("macro3"));
    EXPECT_EQ (slot.depthKnob.findColour (juce::Slider::backgroundColourId), juce::Colour (0xffdddddd));
    slot.itemDragExit (details ("macro3"));
    EXPECT_EQ (slot.depthKnob.findColour (juce::Slider::backgroundColourId), VuVOZIR2_ColorTheme().getColour (2));
    slot.itemDragEnter (details ("low3"));
    EXPECT_EQ (slot.depthKnob.findColour (juce::Slider::backgroundColourId), VuVOZIR2_ColorTheme().getColour (2));

    ASSERT_TRUE (slot.isInterestedInDragSource (details ("env2")));
    // "env2" becomes source index 6, the E2 row of the table above.
    slot.itemDropped (details ("env2"));
    EXPECT_EQ (parameter ("mid_unit1_modsrc12"), 6.0f);
    EXPECT_EQ (slot.depthKnob.getTextValueSuffix(), "E2");
    EXPECT_NEAR (parameter ("mid_unit1_moddep12"), 0.8f, 1e-6f);

    // A refused drop leaves the assigned source untouched.
    slot.itemDropped (details ("low3"));
    EXPECT_EQ (parameter ("mid_unit1_modsrc12"), 6.0f);
}

// Right-click, and control-click on every system, opens the source menu; leaving it without a
// choice keeps the slot as it was.
TEST_F (SlotFixture, SourceMenuOpensOnRightOrControlClickAndADismissChangesNothing)
{
    // Binds to high_unit1_modsrc21.
    slot.setAttachments (store, 2, 0, 1, 0);
    juce::Component window;
    window.setSize (200, 200);
    window.addAndMakeVisible (slot);
    slot.setBounds (10, 10, 30, 30);
    // Gives the slot a known source, "lfo3" → 3, so the menu checks below can see that it
    // survives.
    slot.itemDropped (juce::DragAndDropTarget::SourceDetails ("lfo3", &window, {}));
    ASSERT_EQ (parameter ("high_unit1_modsrc21"), 3.0f);

    const auto centre = slot.depthKnob.getLocalBounds().getCentre().toFloat();
    for (const auto mods : { juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier),
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier) })
    {
        slot.depthKnob.mouseDown (kwtest::mouseEventAt (slot.depthKnob, centre, centre, mods));
        // The menu is expected to appear as a second child of the window that holds the slot.
        EXPECT_EQ (window.getNumChildComponents(), 2); // the slot and its menu
        juce::PopupMenu::dismissAllActiveMenus();
        // Lets the message loop handle the dismissal before the parameter is checked.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_EQ (parameter ("high_unit1_modsrc21"), 3.0f);
        EXPECT_EQ (slot.depthKnob.getTextValueSuffix(), "L3");
    }

    // Menu item IDs are the source index plus one, because JUCE reserves ID 0 for a dismissed
    // menu. So 11 selects index 10 (M4), and 1 selects index 0 (none).
    slot.sourceMenuChosen (11);
    EXPECT_EQ (parameter ("high_unit1_modsrc21"), 10.0f);
    EXPECT_EQ (slot.depthKnob.getTextValueSuffix(), "M4");
    slot.sourceMenuChosen (1);
    EXPECT_EQ (parameter ("high_unit1_modsrc21"), 0.0f);
    EXPECT_EQ (slot.depthKnob.getTextValueSuffix(), "-");

    // A plain press drags the depth instead.
    slot.depthKnob.mouseDown (kwtest::mouseEventAt (slot.depthKnob, centre, centre));
    // No menu: only the slot is a child.
    EXPECT_EQ (window.getNumChildComponents(), 1);
    slot.depthKnob.mouseUp (kwtest::mouseEventAt (slot.depthKnob, centre, centre, {}));
    // Detaches the slot from the local window before the window goes out of scope.
    window.removeChildComponent (&slot);
}
} // namespace
