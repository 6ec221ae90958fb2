/*
 * Builds the modulation section and keeps its three views in step with two parameters. The source
 * buttons form a radio group. Choosing one writes its index to the display selector, which is
 * bound to "mod_wndwsel", and the selector's callback shows the chosen page and sweep colour
 * without clicking. The "Macro" toggle, bound to "macrodisp_onoff", switches between the sweep
 * display and the macro knobs. The processor's display tick drives the sweep. resize_guiBounds
 * computes every cell from the panel size, and resized applies those cells.
 */
#include "VuVOZIR2_ModUnit_MainPanel.h"

#include "plugin/PluginProcessor.h"

namespace
{
// The selector value that flips the macro display instead of choosing a source.
constexpr int macroDisplaySelection = 6;

// Kept in button order, matching buttonTexts, with the macro toggle last.
const std::array<const char*, VuVOZIR2_ModUnit_MainPanel::numButtons> buttonTooltips {
    "LFO1 Panel  :  selects the lfo1 setting panel",      "LFO2 Panel  :  selects the lfo2 setting panel",
    "LFO3 Panel  :  selects the lfo3 setting panel",      "LFO4 Panel  :  selects the lfo4 setting panel",
    "EnvF1 Panel  :  selects the follower1 setting panel", "EnvF2 Panel  :  selects the follower2 setting panel",
    "Macro Panel  :  selects the macro setting panel",
};

// Item order sets each item's colour: four LFOs, two followers, then four macros.
const std::array<const char*, VuVOZIR2_ModUnit_MainPanel::numDragItems> dragNames {
    "lfo1", "lfo2", "lfo3", "lfo4", "env1", "env2", "macro1", "macro2", "macro3", "macro4",
};

int sourceColourIndex (int source)
{
    // 0-3 map to colour 15, 4-5 to 16, and anything from 6 up to 17. So macro drag items 6-9 and
    // the macro toggle (button 6) share colour 17.
    return source < 4 ? 15 : (source < 6 ? 16 : 17);
}
} // namespace

VuVOZIR2_ModUnit_MainPanel::VuVOZIR2_ModUnit_MainPanel (juce::AudioProcessorValueTreeState& apvts,
                                                        KwSweepTrace& sweepTrace, ModSigState& modSigState)
    : waveformView (sweepTrace), dispPanel (waveformView), levelBars (modSigState), levelState (modSigState)
{
    // The view does no ticking of its own; modDisplayTick drives it from the processor's tick.
    waveformView.leaveTicksToOwner();
    levelState.addTickListener (*this);

    for (int k = 0; k < numButtons; ++k)
        buttonColours[(size_t) k] = theme->getColour (sourceColourIndex (k));

    addAndMakeVisible (levelBars);
    addAndMakeVisible (dispPanel);
    addAndMakeVisible (macroPanel);

    for (int i = 0; i < numLfos; ++i)
        lfoPanels[(size_t) i].setAttachments (apvts, i);
    for (int i = 0; i < numEnvs; ++i)
        envPanels[(size_t) i].setAttachments (apvts, i);

    macroPanel.setAttachments (apvts);

    addAndMakeVisible (tabs);
    tabs.setOutline (0);
    for (int i = 0; i < numLfos; ++i)
        tabs.addTab ("LFO" + juce::String (i + 1), theme->getColour (1), &lfoPanels[(size_t) i], false);
    for (int i = 0; i < numEnvs; ++i)
        tabs.addTab ("Env" + juce::String (i + 1), theme->getColour (1), &envPanels[(size_t) i], false);

    for (int k = 0; k < numButtons; ++k)
    {
        auto& b = buttons[(size_t) k];
        const auto colour = buttonColours[(size_t) k];
        addAndMakeVisible (b);
        b.setButtonText (buttonTexts[(size_t) k]);
        b.setLookAndFeel (modSelLook);
        b.setClickingTogglesState (true);
        b.setColour (juce::TextButton::buttonColourId, colour.darker (0.7f));
        b.setColour (juce::TextButton::buttonOnColourId, colour.brighter (0.8f));
        b.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff959595));
        b.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffdddddd));
        b.index = k;

        // Only the six source buttons are in the radio group; the macro toggle flips on its own.
        if (k < numSourceButtons)
        {
            b.setRadioGroupId (sourceRadioGroup);
            b.onClick = [this, k] { selectSource (k); };
        }
    }

    buttons[macroToggle].onClick = [this] { updateDispMacroPanel(); };
    buttons[macroToggle].setColour (juce::TextButton::textColourOffId, theme->getColour (1).darker (0.1f));

    for (int k = 0; k < numButtons; ++k)
        buttons[(size_t) k].setTooltip (buttonTooltips[(size_t) k]);

    addAndMakeVisible (caption);
    caption.setText ("Mod", juce::dontSendNotification);
    caption.setLookAndFeel (sectionLabelLook);
    caption.setEditable (false);
    caption.setInterceptsMouseClicks (false, false);
    caption.setJustificationType (juce::Justification::centredLeft);

    // The four-way move cursor of the system, like the arrow on the tiles. The framework's
    // dragging hand is decoded on Linux from an embedded GIF by a loader that reads outside its
    // buffer; a system cursor needs no decoding at all.
    const juce::MouseCursor dragCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
    for (int i = 0; i < numDragItems; ++i)
    {
        auto* item = dragItems.add (new DraggableItemBase (dragNames[(size_t) i], theme->getColour (sourceColourIndex (i))));
        addAndMakeVisible (item);
        item->setMouseCursor (dragCursor);
    }

    // For any other processor, stateLoading stays void, which reads as 0, so no load is ever
    // reported.
    if (auto* processor = dynamic_cast<Vuvozir2AudioProcessor*> (&apvts.processor))
        stateLoading.referTo (processor->getStateLoadingValue());
}

VuVOZIR2_ModUnit_MainPanel::~VuVOZIR2_ModUnit_MainPanel()
{
    levelState.removeTickListener (*this);
    // Clears the selector callback before the members are torn down, so no change reaches a
    // half-destroyed panel.
    displaySelector.onValueChange = nullptr;
}

void VuVOZIR2_ModUnit_MainPanel::modDisplayTick()
{
    if (waveformView.isFeedEnabled())
        waveformView.process();
}

void VuVOZIR2_ModUnit_MainPanel::setAttachments (juce::AudioProcessorValueTreeState& apvts)
{
    // The callback is set before binding so that the value the attachment applies is shown.
    displaySelector.onValueChange = [this] { displaySelectorChanged(); };

    // While binding, a selection of 6 must not flip the macro display: the toggle is about to
    // take "macrodisp_onoff" as it stands, and that is what the window has to show.
    attaching = true;
    displaySelectorAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        apvts, "mod_wndwsel", displaySelector);

    // Run once directly, because binding fires no callback when the parameter equals the slider's
    // current value.
    displaySelectorChanged();

    macroToggleAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        apvts, "macrodisp_onoff", buttons[macroToggle]);
    // Shown directly for the same reason, once the toggle holds the stored value.
    updateDispMacroPanel();
    attaching = false;
}

bool VuVOZIR2_ModUnit_MainPanel::isLoadingState() const
{
    // Any nonzero flag value means a state load is under way.
    return (int) stateLoading.getValue() != 0;
}

void VuVOZIR2_ModUnit_MainPanel::displaySelectorChanged()
{
    // The selection came from the parameter: show it without clicking, since a click writes the
    // selection back. Two selections arriving close together (host automation, two restores)
    // each re-armed the other through those write-backs and flipped between them for ever.
    const auto selection = (int) displaySelector.getValue();
    // Selections 0-5 show that source; a negative value falls back to source 0. Values above 6
    // change nothing.
    if (selection < numSourceButtons)
    {
        showSource (juce::jmax (0, selection));
        return;
    }

    // Automating 6 flips the macro display. A loaded state brings its own "macrodisp_onoff":
    // flipping it there would invert what the state holds and hand the host a change it never made.
    if (selection == macroDisplaySelection && ! attaching && ! isLoadingState())
        buttons[macroToggle].triggerClick();
}

void VuVOZIR2_ModUnit_MainPanel::selectSource (int k)
{
    // The radio group also reports the button it turns off; only the lit one is the choice.
    if (! buttons[(size_t) k].getToggleState())
        return;

    // This write goes back to "mod_wndwsel" through the attachment. The callback arrives later and
    // shows the same source again, which is harmless.
    displaySelector.setValue ((double) k, juce::sendNotificationAsync);
    showSource (k);
}

void VuVOZIR2_ModUnit_MainPanel::showSource (int k)
{
    // Set without notification, so the radio group's onClick does not run again.
    buttons[(size_t) k].setToggleState (true, juce::dontSendNotification);
    tabs.setCurrentTabIndex (k);
    waveformView.setSweepColour (theme->getColour (sourceColourIndex (k)));
}

void VuVOZIR2_ModUnit_MainPanel::updateDispMacroPanel()
{
    const auto macroShown = buttons[macroToggle].getToggleState();
    macroPanel.setVisible (macroShown);
    macroPanel.setEnabled (macroShown);
    dispPanel.setVisible (! macroShown);
    dispPanel.setEnabled (! macroShown);
}

void VuVOZIR2_ModUnit_MainPanel::resize_guiBounds()
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    guiBounds = getLocalBounds();
    guiBoundsF = guiBounds.toFloat();

    // Worked numbers for 400 x 200: mx 2, my 3, frame {2,3,396,194}. g is 3.5 (3.564 clamped), so
    // w2 is 389 and h2 is 187.
    const auto mx = juce::jlimit (1.0f, 3.0f, 0.005f * W);
    const auto my = juce::jlimit (1.0f, 3.5f, 1.5f * mx);
    const auto w1 = juce::jmax (W - 2.0f * mx, 0.0f);
    const auto h1 = juce::jmax (H - 2.0f * my, 0.0f);
    frameArea = { mx, my, w1, h1 };

    const auto g = juce::jlimit (1.3f, 3.5f, 0.009f * w1);
    const auto w2 = juce::jmax (w1 - 2.0f * g, 0.0f);
    const auto h2 = juce::jmax (h1 - 2.0f * g, 0.0f);

    const auto settingsBottom = 0.7f * H;
    // Here y1 = min(140, 3 + 3.5 + 77.8) = 84.3, so settingsArea is {5.5,84.3,389,55.7}. The
    // display runs from y 152 to 194.
    const auto y1 = juce::jmin (settingsBottom, my + g + juce::jmin (h2, 0.2f * w2));
    settingsArea = { mx + g, y1, w2, settingsBottom - y1 };

    const auto a = juce::jmax ((int) (0.03f * W), 1);
    const auto displayTop = (int) (settingsBottom + (float) a);
    const auto displayBottom = (int) (0.97f * H);
    displayArea = { juce::roundToInt (mx + g), juce::jmin (displayTop, displayBottom), juce::roundToInt (w2),
                    juce::jmax (displayBottom - displayTop, 0) };

    // For 400 x 200: lx 9 and lw 49 give captionArea {9,6,49,11}, and sourceStrip is
    // {60,10,318,68}.
    const auto lx = (int) (0.023f * W);
    const auto lw = juce::jmax ((int) (0.13f * juce::jmax (W - (float) (2 * lx), 0.0f)), 0);
    captionArea = { lx, (int) (0.033f * H), lw, (int) (0.059f * H) };

    const auto sx = lx + lw + (int) (0.06f * (float) lw);
    const auto right = (int) (0.945f * W);
    const auto bottom = (int) (y1 - (float) (int) (0.03f * H));
    const auto top = (int) (0.05f * H);
    sourceStrip = { juce::jmin (sx, right), juce::jmin (top, bottom), juce::jmax (right - sx, 0),
                    juce::jmax (bottom - top, 0) };
    const auto X = sourceStrip.getX();
    const auto Y = sourceStrip.getY();
    const auto stripHeight = sourceStrip.getHeight();

    // Here c 35, yb 43, bw 31: drag cell i is {60+32i,11,31,30}, and source button k is
    // {60+32k,43,31,35}.
    const auto c = (int) (0.52f * (float) stripHeight);
    const auto yb = Y + stripHeight - c;
    const auto bw = (int) (0.1f * (float) sourceStrip.getWidth());

    for (int i = 0; i < numDragItems; ++i)
        dragCells[(size_t) i] = { X + i * (bw + 1), juce::jmin (Y + 1, yb - 2), bw, juce::jmax (yb - 2 - (Y + 1), 0) };
    for (int k = 0; k < numSourceButtons; ++k)
        buttonCells[(size_t) k] = { X + k * (bw + 1), yb, bw, c };
    // The toggle lies under the four macro items.
    const auto macroLeft = dragCells[6].getX();
    const auto macroRight = dragCells[9].getRight();
    // For these numbers the toggle spans x 252 to 379.
    buttonCells[macroToggle] = { macroLeft, yb, macroRight - macroLeft, c };

    auto hb = (int) (0.2f * (float) captionArea.getHeight());
    // Any computed height below 3 is raised or lowered to exactly 2, so the bar and its gap are
    // never empty. Here that gives {60,7,319,2}.
    if (hb < 3)
        hb = 2;
    auto gb = (int) (0.9f * (float) hb);
    if (gb < 3)
        gb = 2;
    levelBarArea = { X, dragCells[0].getY() - hb - gb, macroRight - X, hb };
}

void VuVOZIR2_ModUnit_MainPanel::resized()
{
    resize_guiBounds();

    dispPanel.setBounds (displayArea);
    macroPanel.setBounds (displayArea);
    // Depth 0 hides the tab strip, so pages change only through showSource; it is set only when
    // needed.
    if (tabs.getTabBarDepth() != 0)
        tabs.setTabBarDepth (0);
    tabs.setBounds (settingsArea.toNearestInt());
    caption.setBounds (captionArea);

    for (int k = 0; k < numButtons; ++k)
        buttons[(size_t) k].setBounds (buttonCells[(size_t) k]);
    for (int i = 0; i < dragItems.size() && i < numDragItems; ++i)
        dragItems[i]->setBounds (dragCells[(size_t) i]);
    levelBars.setBounds (levelBarArea);
}

void VuVOZIR2_ModUnit_MainPanel::paint (juce::Graphics& g)
{
    g.fillAll (theme->getColour (4));
    g.setColour (theme->getColour (1));
    // A rounded frame on the backdrop, with the settings well cut back to the backdrop colour.
    g.fillRoundedRectangle (frameArea, 4.0f);
    g.setColour (theme->getColour (4));
    g.fillRect (settingsArea);
}
