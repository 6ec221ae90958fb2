/*
 * Tests the band column panel. Each test builds a VuVOZIR2_BandUnitMainPanel through makeBand,
 * passing a unit order string, a per-unit minimised string and a stored view position. It then
 * checks the layout, the order of the units, the scroll and close reports written into the
 * processor's "uistate" tree, locks from a state load, popup state and paint. Tests that depend on
 * timers or async updates show the panel in the editor and run the message loop for set times
 * before reading the tree. UiStateWrites counts writes to one key, so a test can tell one report
 * from several.
 */
#include "PanelTestSupport.h"
#include "panels/VuVOZIR2_BandUnitMainPanel.h"
#include "support/RenderSupport.h"

#include <deque>

namespace
{
// Counts how often a "uistate" text is written.
class UiStateWrites : public juce::ValueTree::Listener
{
public:
    // Registers on its own tree handle and the destructor removes it from the same handle, so
    // count can only grow while this object lives.
    UiStateWrites (juce::ValueTree t, juce::String k) : tree (t), key (std::move (k)) { tree.addListener (this); }
    ~UiStateWrites() override { tree.removeListener (this); }
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
    {
        // Compares by name only, so writes to any other property of the tree leave count
        // unchanged.
        if (property.toString() == key)
            ++count;
    }
    int count = 0;

private:
    juce::ValueTree tree;
    juce::String key;
};

class BandUnitMainPanelTest : public PanelTest
{
protected:
    // The defaults give the natural order, with unit 0 open and units 1 to 4 minimised, and a view
    // position of 0. Each call appends two fresh meters. std::deque keeps earlier elements in
    // place on emplace_back, so the meter references held by panels built earlier stay valid. The
    // attachments are bound after construction, once the panel exists.
    std::unique_ptr<VuVOZIR2_BandUnitMainPanel> makeBand (int band, juce::String order = "0_1_2_3_4",
                                                          juce::String hidden = "0_1_1_1_1", double viewPos = 0.0)
    {
        auto panel = std::make_unique<VuVOZIR2_BandUnitMainPanel> (
            band, apvts(), columnMeters.emplace_back(), columnMeters.emplace_back(), order, hidden, viewPos, false,
            home.get().getFullPathName(), processor->getStateLoadingValue());
        panel->bandCtrlPanel.setAttachments (apvts());
        return panel;
    }

    // Meters of each column's own: the open editor's columns already serve the processor's band
    // meters on their meter threads, and a meter is analysed by one thread only.
    std::deque<KwMeterLevel> columnMeters;

    // Indexed by unit number, not by stack position. The bounds are relative to fxPanel inside the
    // viewport.
    static juce::Rectangle<int> unitBounds (VuVOZIR2_BandUnitMainPanel& panel, int unit)
    {
        return panel.fxPanel->unitPanels[unit]->getBounds();
    }
};

TEST_F (BandUnitMainPanelTest, LaysOutTheWorkedPanelTwice)
{
    auto panel = makeBand (0);
    panel->setSize (300, 600);

    // The scroll bar has its size from the first layout: int(0.028 x (290 - 3)) = 8, and a
    // second layout at the same size keeps everything where it was.
    for (int layout = 0; layout < 2; ++layout)
    {
        EXPECT_EQ (panel->bandCtrlPanel.getBounds(), juce::Rectangle<int> (6, 6, 289, 79));
        EXPECT_EQ (panel->viewport.getBounds(), juce::Rectangle<int> (5, 93, 290, 498));
        EXPECT_EQ (panel->viewport.getScrollBarThickness(), 8) << layout;
        // The content is the viewport's 290 less the 8-pixel scroll bar, which gives 282. Each
        // unit is inset by 1 pixel, which gives 280.
        EXPECT_EQ (panel->fxPanel->getBounds(), juce::Rectangle<int> (0, 0, 282, 294)) << layout;
        EXPECT_EQ (unitBounds (*panel, 0), juce::Rectangle<int> (1, 1, 280, 154)) << layout;
        panel->resized();
    }

    // Unit 0 is open at 154 high and the other units are minimised at 32, with 3 pixels between
    // them: 1 + 154 + 3 = 158, then 158 + 32 + 3 = 193, and so on.
    const juce::Rectangle<int> expected[] = { { 1, 1, 280, 154 }, { 1, 158, 280, 32 }, { 1, 193, 280, 32 },
                                              { 1, 228, 280, 32 }, { 1, 263, 280, 32 } };
    for (int unit = 0; unit < 5; ++unit)
        EXPECT_EQ (unitBounds (*panel, unit), expected[unit]) << unit;
    // Names carry the band's prefix and a 1-based unit number; band 1's units appear as "mid…"
    // further down.
    EXPECT_EQ (panel->fxPanel->unitNames, juce::StringArray ("low1", "low2", "low3", "low4", "low5"));
}

TEST_F (BandUnitMainPanelTest, OrderAndMinimisedStatesFollowTheUnits)
{
    // The minimised flags follow the unit index, not the position. With order 4_3_2_1_0 and flags
    // 1_1_1_1_0, unit 4 is the open one on top, so unit 3 starts at 1 + 154 + 3 = 158. An empty
    // flag string leaves every unit open, and an order with a repeat or an unknown unit falls back
    // to the natural order.
    const struct
    {
        const char* order;
        const char* hidden;
        std::array<int, 5> unitYs; // by unit index
    } rows[] = {
        { "0_1_2_3_4", "0_1_1_1_1", { 1, 158, 193, 228, 263 } },
        { "4_3_2_1_0", "0_1_1_1_1", { 141, 106, 71, 36, 1 } },
        { "4_3_2_1_0", "1_1_1_1_0", { 263, 228, 193, 158, 1 } },
        { "1_0_2_3_4", "", { 158, 1, 315, 472, 629 } },
        { "", "0_1_1_1_1_1_1", { 1, 158, 193, 228, 263 } },
        { "0_0_1_2_3", "0_1_1_1_1", { 1, 158, 193, 228, 263 } }, // not five units once each: default order
        { "9_1_2_3_4", "0_1_1_1_1", { 1, 158, 193, 228, 263 } },
    };
    for (const auto& row : rows)
    {
        auto panel = makeBand (1, row.order, row.hidden);
        kwtest::layOut (*panel, 300, 600);
        for (int unit = 0; unit < 5; ++unit)
            EXPECT_EQ (unitBounds (*panel, unit).getY(), row.unitYs[(size_t) unit])
                << row.order << " / " << row.hidden << " unit " << unit;
    }
}

TEST_F (BandUnitMainPanelTest, SavedViewPositionIsRestoredAndClamped)
{
    // With all units open the content is 782 high in a 498-high viewport. A stored 5000 is
    // therefore clamped to 284, and 33.9 is truncated to 33.
    for (auto [stored, shown] : { std::pair { 120.0, 120 }, { 5000.0, 782 - 498 }, { 33.9, 33 } })
    {
        auto panel = makeBand (2, "0_1_2_3_4", "0_0_0_0_0", stored);
        kwtest::layOut (*panel, 300, 600);
        EXPECT_EQ (panel->viewport.getViewPositionY(), shown) << stored;
    }
}

TEST_F (BandUnitMainPanelTest, ScrollingReportsOnceAfterTheLastMovement)
{
    auto panel = makeBand (0, "0_1_2_3_4", "0_0_0_0_0");
    showInEditor (*panel, 300, 600);
    // Lets anything the first showing triggers settle before the counter starts.
    kwtest::runMessageLoop (400);

    // Keys are 1-based, so band 0 reports under "bandViewPos1".
    UiStateWrites writes (processor->getUiStateTree(), "bandViewPos1");
    for (int y : { 40, 80, 120 })
    {
        panel->viewport.setViewPosition (0, y);
        kwtest::runMessageLoop (30);
    }
    kwtest::runMessageLoop (150);
    // Three moves 30 ms apart, then 150 ms of quiet, have still written nothing. Only after the
    // further 300 ms does one write with the last position appear.
    EXPECT_EQ (writes.count, 0);
    kwtest::runMessageLoop (300);
    EXPECT_EQ (writes.count, 1);
    EXPECT_EQ (uiText ("bandViewPos1"), "120");
}

TEST_F (BandUnitMainPanelTest, ClosingReportsThePositionOnlyAfterThreeSecondsAndNeverCallsAGoneEditor)
{
    auto quick = makeBand (0, "0_1_2_3_4", "0_0_0_0_0");
    showInEditor (*quick, 300, 600);
    quick->viewport.setViewPosition (0, 120);
    ASSERT_TRUE (kwtest::runMessageLoopUntil ([this] { return uiText ("bandViewPos1") == "120"; }));
    // Overwriting the reported value makes any report at close visible as a change away from "7".
    processor->getUiStateTree().setProperty ("bandViewPos1", "7", nullptr);
    quick.reset();
    // A panel closed soon after it opened writes nothing on close.
    EXPECT_EQ (uiText ("bandViewPos1"), "7");

    // Two columns that live past three seconds, closed before and after their window.
    auto first = makeBand (1, "0_1_2_3_4", "0_0_0_0_0");
    auto second = makeBand (2, "0_1_2_3_4", "0_0_0_0_0");
    showInEditor (*first, 300, 600);
    showInEditor (*second, 300, 600);
    // Waits past closeReportDelayMs, so both panels are old enough to report when closed.
    kwtest::runMessageLoop (VuVOZIR2_BandUnitMainPanel::closeReportDelayMs + 200);

    first->viewport.setViewPosition (0, 55);
    second->viewport.setViewPosition (0, 66);
    first.reset();
    // The report on close is made during destruction itself; no message loop runs before the
    // check.
    EXPECT_EQ (uiText ("bandViewPos2"), "55");
    // The editor is destroyed before the second panel, which still writes to the processor's tree.
    editor.reset();
    second.reset();
    EXPECT_EQ (uiText ("bandViewPos3"), "66");
}

TEST_F (BandUnitMainPanelTest, UnitDragNearTheBottomScrollsTheStack)
{
    auto panel = makeBand (0, "0_1_2_3_4", "0_0_0_0_0");
    showInEditor (*panel, 300, 600);
    ASSERT_EQ (panel->viewport.getViewPositionY(), 0);

    auto* dragged = panel->fxPanel->unitPanels[0];
    // The panel also accepts a description with no source component.
    EXPECT_TRUE (panel->isInterestedInDragSource ({ "lfo1", nullptr, {} }));
    // A position 15 pixels above the bottom of the 600-high panel is in the zone where a drag
    // scrolls the stack.
    panel->itemDragMove ({ "low1", dragged, { 150, 585 } });
    EXPECT_GT (panel->viewport.getViewPositionY(), 0);
}

TEST_F (BandUnitMainPanelTest, LocksFollowAStateLoad)
{
    std::array<std::unique_ptr<VuVOZIR2_BandUnitMainPanel>, 3> bands;
    for (int band = 0; band < 3; ++band)
    {
        bands[(size_t) band] = makeBand (band);
        showInEditor (*bands[(size_t) band], 300, 600);
    }

    auto state = processor->getXmlStateForSaveingPreset();
    // Tokens follow the band index, so band 0 is unlocked and bands 1 and 2 are locked. The fourth
    // token is the master's.
    state.setAttribute ("lockStates", "0_1_1_0");
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (state, chunk);
    processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
    // The lock buttons follow the loaded state only after messages have run.
    kwtest::runMessageLoop (300);

    ASSERT_EQ (uiText ("lockStates"), "0_1_1_0");
    for (auto [band, locked] : { std::pair { 0, false }, { 1, true }, { 2, true } })
        EXPECT_EQ (bands[(size_t) band]->bandCtrlPanel.lockButton.getToggleState(), locked) << band;
}

TEST_F (BandUnitMainPanelTest, PopupStateReachesTheStripKnobs)
{
    auto panel = makeBand (1);
    showInEditor (*panel, 300, 600);
    for (bool on : { true, false })
    {
        panel->setPopupState (on);
        for (auto& knob : panel->bandCtrlPanel.knobs)
            EXPECT_EQ (kwtest::showsPopupWhilePressed (knob), on);
    }
}

TEST_F (BandUnitMainPanelTest, PaintsColumn)
{
    auto panel = makeBand (0);
    const auto image = kwtest::render (*panel, 300, 600, 1.0f, "band-panel");
    // Checks the outer corner pixel and one pixel inside the panel, at 1x scale.
    EXPECT_TRUE (kwtest::pixelsAre (image, { { 0, 0, juce::Colour (0xff262624) },
                                             { 3, 300, juce::Colour (0xff4b4b48) } }));
}
} // namespace

namespace
{
// The column's own unit panels: a drop rewrites the stack's order, reaches the processor and
// lays the column out again; a minimise is recorded and shrinks the unit in place.
TEST_F (BandUnitMainPanelTest, UnitPanelsReorderAndMinimiseInTheColumn)
{
    // Set before the panel is built so that the minimise later flips only unit 3's flag.
    processor->getUiStateTree().setProperty ("fxHideStates2", "0_0_0_0_0", nullptr);
    auto panel = makeBand (1, "0_1_2_3_4", "0_0_0_0_0");
    showInEditor (*panel, 300, 600);
    auto& units = panel->fxPanel->unitPanels;
    const auto targetTop = units[1]->getY();

    // Dropping unit 3 on unit 1 puts unit 3 in unit 1's stack position and moves the others down:
    // 0_1_2_3_4 becomes 0_3_1_2_4.
    units[1]->itemDropped ({ "mid4", units[3], {} });
    EXPECT_EQ (panel->fxPanel->unitOrder, (std::array<int, 5> { 0, 3, 1, 2, 4 }));
    EXPECT_EQ (units[3]->getY(), targetTop);
    EXPECT_EQ (uiText ("fxOrder2"), "0_3_1_2_4");

    units[3]->minimiseButton.triggerClick();
    kwtest::runMessageLoop (50);
    EXPECT_EQ (uiText ("fxHideStates2"), "0_0_0_1_0");
    EXPECT_LT (units[3]->getHeight(), units[0]->getHeight() / 3);
    // Unit 3 now sits directly above unit 1 in the stack, so unit 1 starts 3 pixels below unit 3's
    // new, smaller bottom.
    EXPECT_EQ (units[1]->getY(), units[3]->getBottom() + 3);
}
} // namespace
