#include "VuVOZIR2_MainPanel.h"

#include "KwPanelStandIn.h"
#include "plugin/UiStateText.h"

VuVOZIR2_MainPanel::VuVOZIR2_MainPanel (juce::AudioProcessorValueTreeState&, KwMeter&, KwMeter&, KwMeter&, KwMeter&,
                                        KwMeter&, KwMeter&, KwMeter&, KwMeter&, WaveformViewComponent&,
                                        std::array<juce::String, 3>, std::array<juce::String, 3>,
                                        std::array<double, 3>, const juce::Value& presetNameValue,
                                        juce::String lockStates, juce::String, ModSigState&, const juce::Value&)
{
    const auto locks = kw::uistate::lockFlags (lockStates);
    juce::ignoreUnused (locks);

    for (int band = 0; band < numBands; ++band)
        addAndMakeVisible (bandPanels.add (new KwPanelStandIn ("band" + juce::String (band))));

    masterPanel = std::make_unique<KwPanelStandIn> ("master");
    addAndMakeVisible (*masterPanel);

    xoverPanel = std::make_unique<KwPanelStandIn> ("crossover");
    addAndMakeVisible (*xoverPanel);

    modSection = std::make_unique<KwPanelStandIn> ("modulation");
    addAndMakeVisible (*modSection);

    addAndMakeVisible (topBar);
    topBar.presetName.referTo (presetNameValue);
    topBar.valueChanged (topBar.presetName);

    const char* const logoTexts[] = { "KW-ORVIK2", "KW-Plugins" };
    for (size_t i = 0; i < logoLabels.size(); ++i)
    {
        auto& label = logoLabels[i];
        addAndMakeVisible (label);
        label.setText (logoTexts[i], juce::dontSendNotification);
        label.setLookAndFeel (&*logoLook);
        label.setEditable (false, false, false);
        label.setJustificationType (juce::Justification::centred);
        label.setColour (juce::Label::backgroundColourId, theme->getColour (0));
        label.setColour (juce::Label::textColourId, juce::Colour (0xff6a6a6a));
    }
}

VuVOZIR2_MainPanel::~VuVOZIR2_MainPanel()
{
    for (auto& label : logoLabels)
        label.setLookAndFeel (nullptr);
    modSection.reset();
    xoverPanel.reset();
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

    for (int band = 0; band < bandPanels.size() && band < bandAreas.getNumRectangles(); ++band)
        if (auto* panel = bandPanels[band])
            panel->setBounds (bandAreas.getRectangle (band));

    if (masterPanel != nullptr)
        masterPanel->setBounds (masterArea);

    if (xoverPanel != nullptr)
        xoverPanel->setBounds (xoverArea);
    if (modSection != nullptr)
        modSection->setBounds (modArea);
    topBar.setBounds (topBarArea);
    logoLabels[0].setBounds (logo1Area);
    logoLabels[1].setBounds (logo2Area);
}

void VuVOZIR2_MainPanel::setPopupState (bool)
{
}

void VuVOZIR2_MainPanel::setFxPanelHideStateStr (int band, juce::String states)
{
    if (! juce::isPositiveAndBelow (band, bandPanels.size()) || bandPanels[band] == nullptr)
        return;
    juce::ignoreUnused (states);
    relayoutBand (band);
}

void VuVOZIR2_MainPanel::setBandFxOrderStateStr (int band, juce::String order)
{
    if (! juce::isPositiveAndBelow (band, bandPanels.size()) || bandPanels[band] == nullptr)
        return;
    juce::ignoreUnused (order);
    relayoutBand (band);
}

void VuVOZIR2_MainPanel::relayoutBand (int band)
{
    bandPanels[band]->resized();
}
