/*
 * Renders the modulation section and its LFO and envelope settings panels to named pictures at
 * scales 1 and 2, under a scoped base look. Before each render it puts some state in: bar levels,
 * a sine wave, a clicked source button, macro values or toggles. Only the first picture also has
 * pixels checked. The section comes from ModSectionTest, already bound and laid out at 289 by 288.
 */
#include "../lookandfeel/LookTestSupport.h"
#include "ModSectionTestSupport.h"
#include "support/RenderSupport.h"

using modtest::runMessageLoop;

namespace
{
class ModSectionPictures : public modtest::ModSectionTest
{
protected:
    looktest::ScopedBaseLook base;

    // Each picture is made twice, and the scale-2 copy gets "@2x" added to its name.
    void renderBoth (juce::Component& c, const juce::String& name)
    {
        for (float scale : { 1.0f, 2.0f })
            kwtest::render (c, scale, name + (scale > 1.0f ? "@2x" : ""));
    }
};
} // namespace

TEST_F (ModSectionPictures, SectionWithItsTabsAndMacroKnobs)
{
    // Some life in the bars and the sweep.
    auto& levels = processor->getModSigState();
    // Gives the ten bars levels 0.1 up to 1.0, and tick() hands them on to the section.
    for (int i = 9; i >= 0; --i)
        levels.values[(size_t) i] = 0.1 * (i + 1);
    levels.tick();
    std::vector<float> wave (1024);
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] = 0.5f + 0.45f * std::sin ((float) i * 0.02f);
    section->getWaveform().drawWavePath (wave.data(), 1);
    section->getWaveform().drawWavePath (wave.data(), 700);
    runMessageLoop();

    // This scale-1 render is kept so its pixels can be probed; renderBoth on the next line writes
    // the pictures themselves.
    const auto image = kwtest::render (*section, 1.0f, "modsection-l1");
    renderBoth (*section, "modsection-l1");
    // Ground, frame, the dark settings well and the lit "L1" tab's strip.
    EXPECT_TRUE (kwtest::pixelsAre (image, { { 0, 0, juce::Colour (0xff1a1a19) },
                                             { 2, 150, juce::Colour (0xff4b4b48) },
                                             { 44, 10, juce::Colour (0xff00a3a7).brighter (0.65f) } }));

    section->getButton (5).triggerClick();
    runMessageLoop();
    renderBoth (*section, "modsection-e2");

    // The macro page is shown first, and then two macros get the normalised values 0.7 and 1.0.
    // The message loop runs again before rendering so the knobs show them.
    section->getButton (VuVOZIR2_ModUnit_MainPanel::macroToggle).triggerClick();
    runMessageLoop();
    processor->getValueTreeState()->getParameter ("macro2")->setValueNotifyingHost (0.7f);
    processor->getValueTreeState()->getParameter ("macro4")->setValueNotifyingHost (1.0f);
    runMessageLoop();
    renderBoth (*section, "modsection-macro");
}

TEST_F (ModSectionPictures, SettingsPanelsAndSelector)
{
    auto& lfo = section->getLfoPanel (0);
    // The synchronous notification makes the toggle's listeners run before the render.
    lfo.getToggle (LfoUnitPanel::syncToggle).setToggleState (true, juce::sendNotificationSync);
    lfo.getWaveSelector().getButton (5).triggerClick();
    runMessageLoop();
    lfo.setBounds (0, 0, 300, 120);
    renderBoth (lfo, "lfo-panel");
    renderBoth (lfo.getWaveSelector(), "lfo-selector");

    auto& env = section->getEnvPanel (1);
    env.getToggle (EnvFUnitPanel::scToggle).setToggleState (true, juce::sendNotificationSync);
    env.setBounds (0, 0, 300, 120);
    renderBoth (env, "env-panel");
}
