/*
 * Tests the three-band equaliser panel. makeEq builds a panel already attached to the processor's
 * parameter store. Each test then checks one thing: the layout at fixed sizes, how the power
 * parameter enables the six knobs from either the editor or the host, that each knob and its
 * parameter move together, the texts, or the painted colours. Tests that need a real editor parent
 * place the panel with showInEditor, while layout and painting go through kwtest::layOut and
 * kwtest::render. HostLog records what the host sees of one parameter during a click or drag.
 */
#include "PanelTestSupport.h"
#include "panels/VuVOZIR2_3BandEqPanel.h"
#include "support/RenderSupport.h"

namespace
{
// The order must match eqKnobs: knob i is checked against knobIds[i], so reordering either array
// breaks EveryKnobFollowsItsParameterBothWays.
const std::array<const char*, 6> knobIds { "eq_low_freq", "eq_low_gain", "eq_mid_freq",
                                           "eq_mid_gain", "eq_high_freq", "eq_high_gain" };

class EqPanelTest : public PanelTest
{
protected:
    // The attachment happens before the panel is returned, so knob values and their enabled state
    // already reflect the store. KnobsStartEnabledWhenTheEqualiserIsOnAtOpening depends on this,
    // since it runs no message loop after makeEq.
    std::unique_ptr<VuVOZIR2_3BandEqPanel> makeEq()
    {
        auto eq = std::make_unique<VuVOZIR2_3BandEqPanel>();
        eq->setAttachments (apvts());
        return eq;
    }

    // The tests expect only 0 (power off) or 6 (power on), never a count in between.
    static int enabledKnobs (VuVOZIR2_3BandEqPanel& eq)
    {
        int n = 0;
        for (auto& knob : eq.eqKnobs)
            n += knob.isEnabled() ? 1 : 0;
        return n;
    }
};

TEST_F (EqPanelTest, LaysOutTheWorkedPanel)
{
    auto eq = makeEq();
    kwtest::layOut (*eq, 281, 106);

    // These are the worked figures for a 281 by 106 panel: the inner area is inset about 2.7 px at
    // the sides and 1 px at the top.
    EXPECT_NEAR (eq->innerArea.getX(), 2.705f, 1.0e-3f);
    EXPECT_EQ (eq->innerArea.getY(), 1.0f);
    EXPECT_NEAR (eq->innerArea.getWidth(), 275.59f, 1.0e-3f);
    EXPECT_NEAR (eq->innerArea.getHeight(), 101.5925f, 1.0e-3f);

    const int knobX[] = { 18, 58, 103, 143, 188, 228 };
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ (eq->eqKnobs[i].getBounds(), juce::Rectangle<int> (knobX[i], 34, 37, 62)) << i;
    // The band labels sit 85 px apart, each centred over its freq/gain knob pair (33, 118, 203).
    for (auto [i, x] : { std::pair { 0, 33 }, { 1, 118 }, { 2, 203 } })
        EXPECT_EQ (eq->bandLabels[(size_t) i].getBounds(), juce::Rectangle<int> (x, 6, 47, 27)) << i;
    EXPECT_EQ (eq->powerButton.getBounds(), juce::Rectangle<int> (5, 6, 24, 24));
}

TEST_F (EqPanelTest, TinyPanelGetsEmptyIconsAndPower)
{
    auto eq = makeEq();
    // All three sizes are too short for the icons, including 281 by 6 where the width alone would
    // fit.
    for (auto [w, h] : { std::pair { 281, 6 }, { 0, 0 }, { 3, 3 } })
    {
        kwtest::layOut (*eq, w, h);
        EXPECT_EQ (eq->bandLabels[0].getHeight(), 0) << w << "x" << h;
        EXPECT_TRUE (eq->powerButton.getBounds().isEmpty()) << w << "x" << h;
    }
}

TEST_F (EqPanelTest, PowerSwitchEnablesTheKnobsFromEditorAndHost)
{
    // A fresh processor has the equaliser off, so the new panel's knobs start disabled. The rest
    // of the test builds on that default.
    ASSERT_EQ (valueOf ("eq_onoff"), 0.0f);
    auto eq = makeEq();
    showInEditor (*eq, 281, 106);
    EXPECT_EQ (enabledKnobs (*eq), 0);

    kwtest::HostLog log (*processor, indexOf ("eq_onoff"));
    eq->powerButton.triggerClick();
    // triggerClick delivers the click through the message loop, so the loop must run before the
    // log and value are read.
    kwtest::runMessageLoop (20);
    EXPECT_EQ (log.summary(), "begin value end");
    EXPECT_EQ (valueOf ("eq_onoff"), 1.0f);
    EXPECT_EQ (enabledKnobs (*eq), 6);

    // Going 0, 1, 0 checks both directions twice. Only the knobs follow power; the band labels
    // stay enabled throughout.
    for (float value : { 0.0f, 1.0f, 0.0f })
    {
        hostSets ("eq_onoff", value);
        EXPECT_EQ (eq->powerButton.getToggleState(), value > 0.5f);
        EXPECT_EQ (enabledKnobs (*eq), value > 0.5f ? 6 : 0);
        for (auto& label : eq->bandLabels)
            EXPECT_TRUE (label.isEnabled());
    }
}

TEST_F (EqPanelTest, KnobsStartEnabledWhenTheEqualiserIsOnAtOpening)
{
    hostSets ("eq_onoff", 1.0f);
    auto eq = makeEq();
    EXPECT_EQ (enabledKnobs (*eq), 6);
}

TEST_F (EqPanelTest, EveryKnobFollowsItsParameterBothWays)
{
    hostSets ("eq_onoff", 1.0f);
    auto eq = makeEq();
    showInEditor (*eq, 281, 106);
    for (size_t i = 0; i < 6; ++i)
        expectFollowsBothWays (eq->eqKnobs[i], knobIds[i]);
}

TEST_F (EqPanelTest, DisabledKnobsIgnoreDrags)
{
    auto eq = makeEq();
    showInEditor (*eq, 281, 106);
    kwtest::HostLog log (*processor, indexOf ("eq_mid_gain"));
    // With eq_onoff at its default of 0 the knob is disabled, so a 50 px upward drag produces no
    // host events and the value stays at 0.5.
    kwtest::dragBy (eq->eqKnobs[3], 0.0f, -50.0f);
    EXPECT_EQ (log.summary(), "");
    EXPECT_EQ (valueOf ("eq_mid_gain"), 0.5f);
}

TEST_F (EqPanelTest, NamesTextsAndTooltips)
{
    auto eq = makeEq();
    const char* names[] = { "FreqLo", "GainLo", "FreqMid", "GainMid", "FreqHi", "GainHi" };
    const char* tips[] = { "Low Freq :  adjusts cutoff frequency for low band", "Low Gain :  sets the gain for low band",
                           "Mid Freq :  adjusts cutoff frequency for mid band", "Mid Gain :  sets the gain for mid band",
                           "High Freq :  adjusts cutoff frequency for high band",
                           "High Gain :  sets the gain for high band" };
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ (eq->eqKnobs[i].getName(), juce::String (names[i]));
        EXPECT_EQ (eq->eqKnobs[i].getTooltip(), juce::String (tips[i]));
    }
    for (auto [i, text] : { std::pair { 0, "low" }, { 1, "mid" }, { 2, "high" } })
        EXPECT_EQ (eq->bandLabels[(size_t) i].getText(), juce::String (text));
    EXPECT_EQ (eq->powerButton.getButtonText(), "Power");
    EXPECT_EQ (eq->powerButton.getTooltip(), "EQ On/Off  :");
}

TEST_F (EqPanelTest, PaintsFieldAndKnobsInOneColour)
{
    hostSets ("eq_onoff", 1.0f);
    auto eq = makeEq();
    // The panel is rendered at scale 2, so each logical point (x, y) is read at pixel (2x, 2y).
    // The two corners show the outer colour and the other three points the field colour.
    const auto image = kwtest::render (*eq, 281, 106, 2.0f, "equaliser-panel");
    const auto field = juce::Colour (0xff383837);
    EXPECT_TRUE (kwtest::pixelsAre (image, { { 0, 0, juce::Colour (0xff1a1a19) },
                                             { 2 * 280, 2 * 105, juce::Colour (0xff1a1a19) },
                                             { 2 * 12, 2 * 60, field },   // field left of the first knob
                                             { 2 * 20, 2 * 35, field },   // knob background
                                             { 2 * 34, 2 * 7, field } })); // icon background
}
} // namespace
