/*
 * Tests the master control strip. makeStrip builds it on the fixture's meters 0 and 1 with a
 * starting lock state, then binds it to the apvts. The tests check the layout at the normal size
 * and at a height of 2, the two-way binding of each knob and button, and that the mute parameter
 * stays untouched. They also check the lock's fourth token in "lockStates", that value popups turn
 * on only under the editor, and the exact texts and tooltips.
 */
#include "PanelTestSupport.h"
#include "panels/VuVOZIR2_MasterCtrlPanel.h"
#include "support/RenderSupport.h"

namespace
{
class MasterCtrlPanelTest : public PanelTest
{
protected:
    std::unique_ptr<VuVOZIR2_MasterCtrlPanel> makeStrip (bool locked = false)
    {
        auto strip = std::make_unique<VuVOZIR2_MasterCtrlPanel> (meter (0), meter (1), locked);
        strip->setAttachments (apvts());
        return strip;
    }
};

TEST_F (MasterCtrlPanelTest, LaysOutTheWorkedStrip)
{
    auto strip = makeStrip();
    kwtest::layOut (*strip, 278, 76);

    // The knob area ends at x 236, where the meter unit starts, and begins at y 20, below the
    // 17-pixel title row. The three knobs are 62 wide and 74 apart.
    EXPECT_EQ (strip->knobArea, juce::Rectangle<int> (1, 20, 235, 55));
    const std::pair<juce::Component*, juce::Rectangle<int>> rows[] = {
        { &strip->inputKnob, { 12, 23, 62, 52 } },   { &strip->panKnob, { 86, 23, 62, 52 } },
        { &strip->outputKnob, { 160, 23, 62, 52 } }, { &strip->titleLabel, { 1, 0, 59, 17 } },
        { &strip->lockButton, { 61, 1, 15, 15 } },   { &strip->limButton, { 126, 0, 49, 17 } },
        { &strip->bypassButton, { 183, 0, 49, 17 } }, { &strip->meterUnit, { 236, 10, 41, 65 } },
    };
    for (const auto& [component, bounds] : rows)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();
}

TEST_F (MasterCtrlPanelTest, LowStripStillPlacesEveryKnob)
{
    auto strip = makeStrip();
    // At a height of 2 every area collapses to empty, and the knobs get a height of 0 rather than
    // a negative size.
    kwtest::layOut (*strip, 278, 2);
    EXPECT_TRUE (strip->knobArea.isEmpty());
    EXPECT_TRUE (strip->titleRow.isEmpty());
    EXPECT_TRUE (strip->meterArea.isEmpty());
    for (auto* knob : { &strip->inputKnob, &strip->panKnob, &strip->outputKnob })
        EXPECT_EQ (knob->getHeight(), 0);
}

TEST_F (MasterCtrlPanelTest, ControlsFollowTheirParametersAndMuteStaysUnbound)
{
    auto strip = makeStrip();
    showInEditor (*strip, 278, 76);
    // Records host notifications for the mute parameter only, across every change the test makes
    // below.
    kwtest::HostLog muteLog (*processor, indexOf ("master_bandctrl_mute"));

    expectFollowsBothWays (strip->inputKnob, "master_bandctrl_in");
    expectFollowsBothWays (strip->panKnob, "master_bandctrl_pan");
    expectFollowsBothWays (strip->outputKnob, "master_bandctrl_out");
    expectFollowsBothWays (strip->limButton, "master_bandctrl_lim");
    expectFollowsBothWays (strip->bypassButton, "master_bandctrl_byp");
    strip->lockButton.triggerClick();
    kwtest::runMessageLoop (20);

    EXPECT_EQ (muteLog.summary(), "");
    // Only the three knobs and LIM and BYP are attached; neither the lock nor a mute control has
    // an attachment.
    EXPECT_EQ (strip->sliderAttachments.size(), 3);
    EXPECT_EQ (strip->buttonAttachments.size(), 2);
}

TEST_F (MasterCtrlPanelTest, LockReportsTheMasterToken)
{
    auto strip = makeStrip();
    showInEditor (*strip, 278, 76);
    // Each click toggles only the fourth, master token. The first click sets it to 1 and the
    // second clears it, while the three band tokens stay 0.
    for (const char* after : { "0_0_0_1", "0_0_0_0" })
    {
        strip->lockButton.triggerClick();
        kwtest::runMessageLoop (20);
        EXPECT_EQ (uiText ("lockStates"), juce::String (after));
    }
}

TEST_F (MasterCtrlPanelTest, FirstLayoutUnderTheEditorEnablesValuePopups)
{
    // The loose strip is laid out without an editor. It has no pending popup setup either, but its
    // knobs show no popup.
    auto loose = makeStrip();
    kwtest::layOut (*loose, 278, 76);
    EXPECT_FALSE (loose->popupParentPending);

    auto shown = makeStrip();
    showInEditor (*shown, 278, 76);
    EXPECT_FALSE (shown->popupParentPending);
    for (auto* knob : { &shown->inputKnob, &shown->panKnob, &shown->outputKnob })
    {
        EXPECT_TRUE (kwtest::showsPopupWhilePressed (*knob));
        EXPECT_FALSE (kwtest::showsPopupWhilePressed (loose->inputKnob));
    }
}

TEST_F (MasterCtrlPanelTest, TextsAndTooltipsAreExact)
{
    auto strip = makeStrip (true);
    EXPECT_TRUE (strip->lockButton.getToggleState());
    EXPECT_EQ (strip->titleLabel.getText(), "Master");
    EXPECT_EQ (strip->limButton.getButtonText(), "LIM");
    EXPECT_EQ (strip->bypassButton.getButtonText(), "BYP");

    // The texts are compared character for character, spacing included.
    const std::pair<juce::SettableTooltipClient*, const char*> rows[] = {
        { &strip->inputKnob, "Input Volume :  sets the input volume of this band process" },
        { &strip->panKnob, "Pan  :  controls the pan position of this band" },
        { &strip->outputKnob, "Output Volume :  sets the output volume of this band process" },
        { &strip->limButton, "Limiter On/Off  :  " },
        { &strip->bypassButton, "Bypass On/Off  :  " },
        { &strip->lockButton, "Master Control Lock Button  :  if lock is active, input, width, pan and output "
                              "parameters will be fixed when new preset ia loaded" },
    };
    for (const auto& [control, text] : rows)
        EXPECT_EQ (control->getTooltip(), juce::String (text));
}
} // namespace
