#include "PluginEditor.h"

#include "VuVOZIR2_ColorTheme.h"
#include "panels/KwMeter.h"
#include "panels/WaveformViewComponent.h"
#include "plugin/PluginProcessor.h"
#include "plugin/UiStateText.h"
#include "plugin/UiStateStore.h"

Vuvozir2AudioProcessorEditor::Vuvozir2AudioProcessorEditor (
    Vuvozir2AudioProcessor& processor, KwMeter& masterLeft, KwMeter& masterRight, KwMeter& lowLeft, KwMeter& lowRight,
    KwMeter& midLeft, KwMeter& midRight, KwMeter& highLeft, KwMeter& highRight, WaveformViewComponent& waveformView,
    ModSigState& modSigState, const juce::Value& stateLoadingValue, const juce::Value& guiRefreshToggle)
    : juce::AudioProcessorEditor (processor),
      KwMainMenuHandler (processor),
      processorRef (processor),
      meters { &masterLeft, &masterRight, &lowLeft, &lowRight, &midLeft, &midRight, &highLeft, &highRight },
      waveform (waveformView),
      modSignals (modSigState)
{
    installBaseLook (*baseLook);

    stateLoading.referTo (stateLoadingValue);
    refreshToggle.referTo (guiRefreshToggle);
    refreshToggle.addListener (this);

    for (auto* meter : meters)
        addAndMakeVisible (meter);
    addAndMakeVisible (waveform);

    processorRef.getEngine().setModDisplaysOpen (true);
    setSize (designWidth, designHeight);
}

Vuvozir2AudioProcessorEditor::~Vuvozir2AudioProcessorEditor()
{
    refreshToggle.removeListener (this);
    // The modulation bars close with the window: sources nothing else reads stop rendering.
    processorRef.getEngine().setModDisplaysOpen (false);
    // The meters and the sweep belong to the processor and must not keep a dead parent.
    for (auto* meter : meters)
        removeChildComponent (meter);
    removeChildComponent (&waveform);
}

void Vuvozir2AudioProcessorEditor::setFxUnitPresetFolderPath (juce::String path)
{
    processorRef.fxUnitPresetFolder = path;
    processorRef.updateAndSaveSettingFile();
}

void Vuvozir2AudioProcessorEditor::fxOrderIsChanged (int band, std::array<int, 5> order)
{
    processorRef.fxOrderIsChanged (band, order);
}

void Vuvozir2AudioProcessorEditor::fxHideStateIsChanged (int band, int unit, bool hidden)
{
    if (! juce::isPositiveAndBelow (band, 3))
        return;

    auto uiState = processorRef.getUiStateTree();
    if (! uiState.isValid())
        return;

    const juce::Identifier key ("fxHideStates" + juce::String (band + 1));
    const auto updated = kw::uistate::hideStatesWith (uiState.getProperty (key).toString(), unit, hidden);
    if (updated.isNotEmpty())
        uiState.setProperty (key, updated, nullptr);
}

void Vuvozir2AudioProcessorEditor::installBaseLook (KwCLAF_Base& base)
{
    juce::SharedResourcePointer<VuVOZIR2_ColorTheme> theme;
    const auto white = theme->getColour (20);
    const auto accent = theme->getColour (19);

    juce::LookAndFeel::setDefaultLookAndFeel (&base);
    // Typefaces are cached process-wide by name: one resolved before the base look became the
    // default would not be the embedded face.
    juce::Typeface::clearTypefaceCache();

    base.setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
    base.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x00000000));
    base.setColour (juce::TextButton::textColourOffId, white);
    base.setColour (juce::TextButton::textColourOnId, white);
    base.setColour (juce::PopupMenu::backgroundColourId, accent);
    base.setColour (juce::PopupMenu::textColourId, white);
    base.setColour (juce::PopupMenu::highlightedTextColourId, accent.darker (0.2f));
    base.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xffffffff));
    base.setColour (juce::AlertWindow::textColourId, white);
    base.setColour (juce::AlertWindow::backgroundColourId, accent);
    base.setColour (juce::BubbleComponent::backgroundColourId, accent);
    base.setColour (juce::BubbleComponent::outlineColourId, white);
}

void Vuvozir2AudioProcessorEditor::paint (juce::Graphics& g)
{
    juce::SharedResourcePointer<VuVOZIR2_ColorTheme> theme;
    g.fillAll (theme->getColour (0));
}

void Vuvozir2AudioProcessorEditor::resized()
{
    auto area = getLocalBounds().reduced (10);
    auto meterArea = area.removeFromRight (8 * 12);
    for (auto* meter : meters)
        meter->setBounds (meterArea.removeFromLeft (12).reduced (2, 0));
    waveform.setBounds (area.removeFromBottom (120).reduced (0, 4));
}

bool Vuvozir2AudioProcessorEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    return isInterestedInPresetDrop (files);
}

void Vuvozir2AudioProcessorEditor::filesDropped (const juce::StringArray& files, int, int)
{
    presetFilesDropped (files);
}

void Vuvozir2AudioProcessorEditor::setViewPos (int band, double position)
{
    kw::uistate::storeViewPos (processorRef.getUiStateTree(), band, position);
}

void Vuvozir2AudioProcessorEditor::setBandLockState (int band, bool locked)
{
    kw::uistate::storeLock (processorRef.getUiStateTree(), band, locked);
}

void Vuvozir2AudioProcessorEditor::valueChanged (juce::Value&)
{
    repaint();
}
