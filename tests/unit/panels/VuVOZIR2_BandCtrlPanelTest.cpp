/*
 * Tests one band's control strip. makeStrip builds the strip for band b with meters 2+2b and 3+2b
 * and a lock flag, then attaches it to the store. The tests check the layout at the worked size
 * and at degenerate sizes, and that the knobs, the toggles and the host stay in step for all three
 * bands. They also cover snapping near the knob centre, exact tooltips, the lock state written
 * into the processor's UI tree, and the painted colours. Each band's parameter ids share a prefix
 * of low_, mid_ or high_ followed by bandctrl_.
 */
#include "PanelTestSupport.h"
#include "panels/VuVOZIR2_BandCtrlPanel.h"
#include "support/RenderSupport.h"

namespace
{
class BandCtrlPanelTest : public PanelTest
{
protected:
    std::unique_ptr<VuVOZIR2_BandCtrlPanel> makeStrip (int band, bool locked = false)
    {
        // Band 0 takes meters 2 and 3, band 1 takes 4 and 5, band 2 takes 6 and 7.
        auto strip = std::make_unique<VuVOZIR2_BandCtrlPanel> (band, meter (2 + 2 * band), meter (3 + 2 * band), locked);
        strip->setAttachments (apvts());
        return strip;
    }
};

TEST_F (BandCtrlPanelTest, LaysOutTheWorkedStrip)
{
    auto strip = makeStrip (0);
    kwtest::layOut (*strip, 289, 79);

    // Worked layout for 289 by 79: the four knobs sit 58 px apart inside knobArea, and the meter
    // takes the right-hand 38 px.
    EXPECT_EQ (strip->knobArea, juce::Rectangle<int> (1, 21, 244, 57));
    EXPECT_TRUE (kwtest::boundsAre (*strip, {
        { "Input", { 8, 25, 54, 53 } },
        { "Width", { 66, 25, 54, 53 } },
        { "Pan", { 124, 25, 54, 53 } },
        { "Output", { 182, 25, 54, 53 } },
    }));
    EXPECT_EQ (strip->titleLabel.getBounds(), juce::Rectangle<int> (1, 0, 80, 17));
    EXPECT_EQ (strip->lockButton.getBounds(), juce::Rectangle<int> (82, 1, 15, 15));
    EXPECT_EQ (strip->muteButton.getBounds(), juce::Rectangle<int> (143, 0, 31, 17));
    EXPECT_EQ (strip->soloButton.getBounds(), juce::Rectangle<int> (177, 0, 31, 17));
    EXPECT_EQ (strip->bypassButton.getBounds(), juce::Rectangle<int> (211, 0, 31, 17));
    EXPECT_EQ (strip->meterUnit.getBounds(), juce::Rectangle<int> (250, 1, 38, 77));
}

TEST_F (BandCtrlPanelTest, LimiterToggleIsBoundButNeverPlaced)
{
    auto strip = makeStrip (0);
    // The sizes run from larger than worked down to 2 by 2, and in every case the limiter toggle
    // keeps empty bounds while still following its parameter.
    for (auto [w, h] : { std::pair { 289, 79 }, { 600, 200 }, { 120, 30 }, { 2, 2 } })
    {
        kwtest::layOut (*strip, w, h);
        EXPECT_TRUE (strip->limButton.getBounds().isEmpty()) << w << "x" << h;
    }
    expectFollowsBothWays (strip->limButton, "low_bandctrl_lim");
}

TEST_F (BandCtrlPanelTest, TinyStripGetsZeroSizeControls)
{
    auto strip = makeStrip (1);
    kwtest::layOut (*strip, 2, 2);
    // This loops over every child, meter included, so any control added later must also collapse
    // at 2 by 2.
    for (auto* c : strip->getChildren())
        EXPECT_TRUE (c->getBounds().isEmpty()) << c->getName();
}

TEST_F (BandCtrlPanelTest, EveryControlFollowsItsParameterBothWays)
{
    for (int band = 0; band < 3; ++band)
    {
        auto strip = makeStrip (band);
        showInEditor (*strip, 289, 79);
        // The prefix is built from the band index and must equal the strip's own getParamPrefix.
        const auto prefix = juce::String (std::array { "low_", "mid_", "high_" }[(size_t) band]) + "bandctrl_";
        EXPECT_EQ (strip->getParamPrefix(), prefix);

        for (auto [index, suffix] : { std::pair { 0, "in" }, { 1, "wid" }, { 2, "pan" }, { 3, "out" } })
            expectFollowsBothWays (strip->knobs[(size_t) index], prefix + suffix);
        for (auto [toggle, suffix] : { std::pair { &strip->muteButton, "mute" }, { &strip->soloButton, "solo" },
                                       { &strip->bypassButton, "byp" } })
        {
            expectFollowsBothWays (*toggle, prefix + suffix);
            // expectFollowsBothWays leaves the toggle at 1, so it is put back to 0 and each
            // following toggle is checked with the earlier ones off.
            hostSets (prefix + suffix, 0.0f);
        }
    }
}

TEST_F (BandCtrlPanelTest, KnobDragsSnapNearTheCentre)
{
    auto strip = makeStrip (2);
    showInEditor (*strip, 289, 79);

    // 250 px of drag cover the whole range, so each pixel is 0.004.
    const struct
    {
        float pixels;
        float expected;
    } rows[] = { { -5.0f, 0.5f }, { 0.0f, 0.5f }, { 5.0f, 0.5f }, { -8.0f, 0.468f }, { 7.5f, 0.53f }, { 8.0f, 0.532f } };

    // All four knobs share the same snapping, so each row is checked on every knob.
    for (auto [index, id] : { std::pair { 0, "high_bandctrl_in" }, { 1, "high_bandctrl_wid" },
                              { 2, "high_bandctrl_pan" }, { 3, "high_bandctrl_out" } })
    {
        auto& knob = strip->knobs[(size_t) index];
        for (const auto& row : rows)
        {
            // The value is reset to the centre before every row so drags never accumulate.
            hostSets (id, 0.5f);
            // Negative dy drags upward and raises the value. For example, 8 px up gives 0.5 + 8 *
            // 0.004 = 0.532, and -8 gives 0.468. The ±5 px rows stay at 0.5, so the snap zone
            // reaches at least 5 px and ends before 7.5 px.
            kwtest::dragBy (knob, 0.0f, -row.pixels);
            EXPECT_NEAR (knob.getValue(), row.expected, 1.0e-6) << id << " " << row.pixels;
            EXPECT_NEAR (valueOf (id), row.expected, 1.0e-6f) << id << " " << row.pixels;
        }
    }
}

TEST_F (BandCtrlPanelTest, TooltipsAreExact)
{
    auto strip = makeStrip (0);
    // Only the lock button has no parameter among these. Its tooltip text is still checked word
    // for word.
    const std::pair<juce::SettableTooltipClient*, const char*> rows[] = {
        { &strip->knobs[0], "Input Volume :  sets the input volume of this band process" },
        { &strip->knobs[1], "Stereo Width  :  controls stereo width (0~200%, 0 = mono, 100 = normal)" },
        { &strip->knobs[2], "Pan  :  controls the pan position of this band" },
        { &strip->knobs[3], "Output Volume :  sets the output volume of this band process" },
        { &strip->limButton, "Limiter On/Off  :  toggles limiter on/off" },
        { &strip->muteButton, "Mute On/Off  :  if mute is active, output of this band will be muted" },
        { &strip->soloButton, "Solo On/Off  :  turn on this, other 2 bands will be muted" },
        { &strip->bypassButton, "Bypass On/Off  :  turn on this, this band process will be bypassed" },
        { &strip->lockButton, "Band Control Lock Button  :  if lock is active, input, width, pan and output "
                              "parameters will be fixed when new preset is loaded" },
    };
    for (const auto& [control, text] : rows)
        EXPECT_EQ (control->getTooltip(), juce::String (text));
}

TEST_F (BandCtrlPanelTest, LockRewritesOnlyItsOwnToken)
{
    std::array<std::unique_ptr<VuVOZIR2_BandCtrlPanel>, 3> strips;
    for (int band = 0; band < 3; ++band)
    {
        strips[(size_t) band] = makeStrip (band);
        showInEditor (*strips[(size_t) band], 289, 79);
    }
    // lockStates holds four underscore-separated tokens. Each strip rewrites only the token at its
    // band index, and the fourth token is never touched here.
    ASSERT_EQ (uiText ("lockStates"), "0_0_0_0");

    const struct
    {
        int band;
        const char* after;
    } clicks[] = { { 2, "0_0_1_0" }, { 0, "1_0_1_0" }, { 2, "1_0_0_0" }, { 0, "0_0_0_0" } };
    for (const auto& click : clicks)
    {
        strips[(size_t) click.band]->lockButton.triggerClick();
        // The click is delivered through the message loop, so the tree is read only after the loop
        // has run.
        kwtest::runMessageLoop (20);
        EXPECT_EQ (uiText ("lockStates"), click.after);
    }
}

TEST_F (BandCtrlPanelTest, LockStartsFromTheGivenStateAndClicksWithoutEditorOnlyToggle)
{
    // The lock flag passed to the constructor sets the button state directly, without any click.
    auto locked = makeStrip (1, true);
    EXPECT_TRUE (locked->lockButton.getToggleState());

    auto loose = makeStrip (1, false);
    // This strip is never shown in the editor, so the click flips the button but leaves lockStates
    // unchanged, unlike the strips in LockRewritesOnlyItsOwnToken.
    loose->lockButton.triggerClick();
    kwtest::runMessageLoop (20);
    EXPECT_TRUE (loose->lockButton.getToggleState());
    EXPECT_EQ (uiText ("lockStates"), "0_0_0_0");
}

TEST_F (BandCtrlPanelTest, PaintsStripAndKnobArea)
{
    auto strip = makeStrip (0);
    // At scale 1, pixel coordinates equal layout points. (2, 22) and (240, 76) lie inside knobArea
    // (x 1 to 244, y 21 to 77) and show its colour, while (0, 0) and (246, 40) fall outside it and
    // show the strip colour.
    const auto image = kwtest::render (*strip, 289, 79, 1.0f, "band-strip");
    EXPECT_TRUE (kwtest::pixelsAre (image, { { 0, 0, juce::Colour (0xff4b4b48) },
                                             { 246, 40, juce::Colour (0xff4b4b48) },
                                             { 2, 22, juce::Colour (0xff3c3c3c) },
                                             { 240, 76, juce::Colour (0xff3c3c3c) } }));
}
} // namespace
