/*
 * Builds the panel's children and keeps them in step with a loaded state. The constructor makes
 * the three band columns, the master, crossover and modulation sections and the top bar, and binds
 * each to the parameter state. `resize_guiBounds` works out every area from fixed fractions of the
 * panel's size, and `resized` places the children in those areas. The setters take a band's text
 * or number from a state, find the band's unit stack through `stackOf`, and keep what is shown
 * when the text does not parse. They then lay out that band's column again.
 */
#include "VuVOZIR2_MainPanel.h"

#include "PluginEditor.h"
#include "plugin/KwParamBase.h"
#include "plugin/UiStateText.h"

#include <cmath>

VuVOZIR2_MainPanel::VuVOZIR2_MainPanel (juce::AudioProcessorValueTreeState& apvts, KwMeterLevel& masterLeft,
                                        KwMeterLevel& masterRight, KwMeterLevel& lowLeft, KwMeterLevel& lowRight, KwMeterLevel& midLeft,
                                        KwMeterLevel& midRight, KwMeterLevel& highLeft, KwMeterLevel& highRight,
                                        KwSweepTrace& waveform, std::array<juce::String, 3> fxOrders,
                                        std::array<juce::String, 3> fxHideStates,
                                        std::array<double, 3> viewPositions, const juce::Value& presetNameValue,
                                        juce::String lockStates, juce::String fxUnitPresetFolder,
                                        ModSigState& modSigState,
                                        const juce::Value& stateLoading)
{
    // Tokens past the fourth never reach a strip.
    const auto locks = kw::uistate::lockFlags (lockStates);

    // Meters are paired in band order (low, mid, high), so band b also takes fxOrders[b],
    // fxHideStates[b], viewPositions[b] and locks[b].
    const std::array<std::pair<KwMeterLevel*, KwMeterLevel*>, numBands> bandMeters { { { &lowLeft, &lowRight },
                                                                             { &midLeft, &midRight },
                                                                             { &highLeft, &highRight } } };
    for (int band = 0; band < numBands; ++band)
    {
        const auto b = (size_t) band;
        auto* panel = bandPanels.add (new VuVOZIR2_BandUnitMainPanel (
            band, apvts, *bandMeters[b].first, *bandMeters[b].second, fxOrders[b], fxHideStates[b], viewPositions[b],
            locks[b], fxUnitPresetFolder, stateLoading));
        addAndMakeVisible (panel);
        panel->bandCtrlPanel.setAttachments (apvts);
    }

    // The master strip takes the fourth lock flag; only the first three go to the bands.
    masterPanel = std::make_unique<VuVOZIR2_MasterUnitMainPanel> (apvts, masterLeft, masterRight, locks[3],
                                                                  fxUnitPresetFolder, stateLoading);
    addAndMakeVisible (*masterPanel);
    masterPanel->setAttachments (apvts);

    addAndMakeVisible (xoverPanel);
    xoverPanel.setAttachments (apvts);

    modSection = std::make_unique<VuVOZIR2_ModUnit_MainPanel> (apvts, waveform, modSigState);
    addAndMakeVisible (*modSection);
    modSection->setAttachments (apvts);

    addAndMakeVisible (topBar);
    topBar.presetName.referTo (presetNameValue);
    // Called by hand so the top bar shows the current preset name at once, not only after the
    // shared value next changes.
    topBar.valueChanged (topBar.presetName);

    const char* const logoTexts[] = { "KW-ORVIK2", "KW-Plugins" };
    for (size_t i = 0; i < logoLabels.size(); ++i)
    {
        auto& label = logoLabels[i];
        addAndMakeVisible (label);
        label.setText (logoTexts[i], juce::dontSendNotification);
        // The labels point at the shared look, so the destructor must clear this before `logoLook`
        // is released.
        label.setLookAndFeel (&*logoLook);
        label.setEditable (false, false, false);
        label.setJustificationType (juce::Justification::centred);
        label.setColour (juce::Label::backgroundColourId, theme->getColour (0));
        label.setColour (juce::Label::textColourId, juce::Colour (0xff6a6a6a));
    }
}

VuVOZIR2_MainPanel::~VuVOZIR2_MainPanel()
{
    // A JUCE LookAndFeel expects no component to refer to it when it is destroyed, so each label
    // is detached before the members go.
    for (auto& label : logoLabels)
        label.setLookAndFeel (nullptr);
    // Teardown order: the modulation section, then the master, then the bands from last to first,
    // all before the crossover panel, top bar and labels are destroyed.
    modSection.reset();
    masterPanel.reset();
    while (! bandPanels.isEmpty())
        bandPanels.removeLast();
}

void VuVOZIR2_MainPanel::paint (juce::Graphics& g)
{
    g.fillAll (theme->getColour (0));
    g.setColour (theme->getColour (0));
    g.fillRect (topBarArea);
}

// Example at 1000 x 800: t = 32 and c = 56. The bands are 250 wide at x 0, 250 and 500, spanning y
// 32 to 744 (712 high). The crossover strip is {0, 744, 750, 56}. m = 445, so master is {750, 32,
// 250, 413} and mod is {750, 445, 250, 355}. In the top bar, v = 4, the first logo is {0, 4, 115,
// 24}, the second is {903, 4, 97, 24}, and the bar between them is {115, 4, 788, 24}.
void VuVOZIR2_MainPanel::resize_guiBounds()
{
    guiBounds = getLocalBounds();
    guiBoundsF = guiBounds.toFloat();
    const int w = getWidth();
    const int h = getHeight();

    const int t = juce::jmin (h, (int) (0.041f * (float) h));
    auto top = juce::Rectangle<int> (0, 0, w, t);

    const int l = juce::jmin (w, (int) (0.75f * (float) w));
    leftArea = { 0, t, l, h - t };

    const int c = juce::jmin (h - t, (int) (0.073f * (float) (h - t)));
    leftArea.removeFromBottom (c);

    const int b = juce::jmax (0, (int) (0.25f * (float) w));
    bandAreas.clear();
    // Cleared and refilled on every call, so the list holds exactly numBands rectangles in band
    // order.
    for (int band = 0; band < numBands; ++band)
        bandAreas.addWithoutMerging ({ band * b, t, b, h - t - c });

    // The crossover strip spans exactly the three band columns above it.
    xoverArea = { 0, h - c, 3 * b, c };

    const int m = (int) (0.58f * (float) (h - t));
    masterArea = { 3 * b, t, w - 3 * b, m - t };
    modArea = { 3 * b, m, w - 3 * b, h - m };

    const int v = (int) (0.15f * (float) t);
    top = top.reduced (0, v);
    const int a = juce::jmin (w, (int) (0.115f * (float) w));
    logo1Area = top.removeFromLeft (a);
    logo2Area = top.removeFromRight (juce::jmin (w - a, (int) (0.85f * (float) a)));
    topBarArea = top;
}

void VuVOZIR2_MainPanel::resized()
{
    resize_guiBounds();

    // Bounded by both counts, so a missing column or area is skipped rather than indexed past its
    // end.
    for (int band = 0; band < bandPanels.size() && band < bandAreas.getNumRectangles(); ++band)
        if (auto* panel = bandPanels[band])
            panel->setBounds (bandAreas.getRectangle (band));

    if (masterPanel != nullptr)
        masterPanel->setBounds (masterArea);

    xoverPanel.setBounds (xoverArea);
    if (modSection != nullptr)
        modSection->setBounds (modArea);
    topBar.setBounds (topBarArea);
    logoLabels[0].setBounds (logo1Area);
    logoLabels[1].setBounds (logo2Area);
}

void VuVOZIR2_MainPanel::setPopupState (bool on)
{
    for (auto* band : bandPanels)
        if (band != nullptr)
            band->setPopupState (on);

    if (masterPanel != nullptr)
    {
        masterPanel->masterFxUnit.popupDispAll = on;
        masterPanel->masterFxUnit.updatePopupState();
        // The master control and EQ panels need the editor, so they are skipped while the panel is
        // not yet inside one.
        if (auto* editor = masterPanel->masterCtrlPanel.findParentComponentOfClass<Vuvozir2AudioProcessorEditor>())
            masterPanel->masterCtrlPanel.setPopupState (on, editor);
        if (auto* editor = masterPanel->eqPanel.findParentComponentOfClass<Vuvozir2AudioProcessorEditor>())
            masterPanel->eqPanel.setPopupState (on, editor);
    }

    // The macro knobs keep their own pop-ups.
    if (modSection != nullptr)
    {
        for (int i = 0; i < VuVOZIR2_ModUnit_MainPanel::numLfos; ++i)
            modSection->getLfoPanel (i).setPopupState (on);
        for (int i = 0; i < VuVOZIR2_ModUnit_MainPanel::numEnvs; ++i)
            modSection->getEnvPanel (i).setPopupState (on);
    }
}

VuVOZIR2_FxPanelMain* VuVOZIR2_MainPanel::stackOf (int band) const
{
    // Rejects negative indices, indices past the last column, and empty slots alike.
    if (! juce::isPositiveAndBelow (band, bandPanels.size()) || bandPanels[band] == nullptr)
        return nullptr;
    return bandPanels[band]->fxPanel;
}

void VuVOZIR2_MainPanel::setFxPanelHideStateStr (int band, juce::String states)
{
    auto* stack = stackOf (band);
    if (stack == nullptr)
        return;

    // The text comes from a host chunk, a preset or the clipboard: anything but five 0/1 tokens
    // keeps what is shown.
    if (kw::uistate::isHideStatesText (states))
    {
        juce::StringArray tokens;
        // Splits on underscores, so "0_1_1_1_1" gives five tokens; a token above 0 turns the
        // unit's minimise button on. No notification is sent, so no listener reacts.
        tokens.addTokens (states, "_", "\"");
        for (int unit = 0; unit < tokens.size() && unit < stack->unitPanels.size(); ++unit)
            if (auto* panel = stack->unitPanels[unit])
                panel->minimiseButton.setToggleState (tokens[unit].getIntValue() > 0, juce::dontSendNotification);
    }

    // Runs even when the text was rejected, so the column is always laid out again.
    if (auto* column = stack->findParentComponentOfClass<VuVOZIR2_BandUnitMainPanel>())
        column->resized();
}

void VuVOZIR2_MainPanel::setBandFxOrderStateStr (int band, juce::String order)
{
    auto* stack = stackOf (band);
    if (stack == nullptr)
        return;

    // Only the five units once each: anything else would show a unit twice or lose one.
    kw::uistate::UnitOrder parsed {};
    // `unitOrder` is replaced only when the whole text parses, never partly.
    if (kw::uistate::parseUnitOrder (order, parsed))
        stack->unitOrder = parsed;

    if (auto* column = stack->findParentComponentOfClass<VuVOZIR2_BandUnitMainPanel>())
        column->resized();
}

void VuVOZIR2_MainPanel::setBandViewPos (int band, double position)
{
    // Non-finite positions return early, because a NaN would pass through the clamp unchanged.
    if (! juce::isPositiveAndBelow (band, bandPanels.size()) || bandPanels[band] == nullptr || ! std::isfinite (position))
        return;
    auto& column = *bandPanels[band];
    // Clamped, then truncated: 12.7 is stored as 12.
    column.viewPos = (int) juce::jlimit (0.0, KwParamBase::maxViewPos, position);
    column.resized();
}

void VuVOZIR2_MainPanel::setLockStates (juce::String lockStates)
{
    const auto locks = kw::uistate::lockFlags (lockStates);
    // Missing tokens come back from lockFlags for bands 0 to 2 and the master (index 3).
    for (int band = 0; band < bandPanels.size() && band < numBands; ++band)
        if (auto* column = bandPanels[band])
            column->bandCtrlPanel.setLocked (locks[(size_t) band]);
    if (masterPanel != nullptr)
        masterPanel->masterCtrlPanel.setLocked (locks[3]);
}
