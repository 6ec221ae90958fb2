#include "PluginEditor.h"

#include "KwTiledPaintCache.h"
#include "KwWindowManagerAtoms.h"
#include "plugin/KwPresetArchive.h"
#include "plugin/PluginProcessor.h"
#include "plugin/UiStateStore.h"
#include "plugin/UiStateText.h"
#include "plugin/UiStateStore.h"

namespace
{
const char* const aboutText = "KW-ORVIK2 " JucePlugin_VersionString " by KW-Plugins\n"
                              "VST is a trademark of Steinberg Media Technologies GmbH\n"
                              "Made with JUCE";
} // namespace

Vuvozir2AudioProcessorEditor::Vuvozir2AudioProcessorEditor (Vuvozir2AudioProcessor& owner)
    : juce::AudioProcessorEditor (owner),
      KwMainMenuHandler (owner),
      processorRef (owner)
{
    // Before the framework makes this window's native window, and every window opened over it.
    KwWindowManagerAtoms::nameForFramework();
    installBaseLook (*baseLook);

    auto* store = processorRef.getValueTreeState();
    const auto lockStates =
        store != nullptr ? processorRef.getUiStateTree().getProperty ("lockStates").toString() : juce::String ("0_0_0_0");
    mainPanel = std::make_unique<VuVOZIR2_MainPanel> (
        *store, owner.getMeter (0), owner.getMeter (1), owner.getMeter (2), owner.getMeter (3), owner.getMeter (4),
        owner.getMeter (5), owner.getMeter (6), owner.getMeter (7), owner.getWaveformView(),
        std::array<juce::String, 3> { processorRef.getFxOrder (0), processorRef.getFxOrder (1),
                                      processorRef.getFxOrder (2) },
        std::array<juce::String, 3> { processorRef.getFxHideStates (0), processorRef.getFxHideStates (1),
                                      processorRef.getFxHideStates (2) },
        std::array<double, 3> { processorRef.getViewPos (0), processorRef.getViewPos (1), processorRef.getViewPos (2) },
        processorRef.presetNameValue, lockStates, processorRef.fxUnitPresetFolder, owner.getModSigState(), owner.getStateLoadingValue());
    // A host that idles its windows on one thread waits out every paint; a whole window's paint
    // (its first, one after a window of the host's uncovered it) is split across idle calls.
    mainPanel->setCachedComponentImage (new KwTiledPaintCache (*mainPanel));
    addAndMakeVisible (*mainPanel);

    guiRefreshValue.referTo (owner.getGuiRefreshToggle());
    guiRefreshValue.addListener (this);

    applyResizeRules();

    addAndMakeVisible (infoLabel);
    infoLabel.setLookAndFeel (&*infoLook);
    infoLabel.setColour (juce::Label::backgroundColourId, theme->getColour (0));
    infoLabel.setEditable (false, false, false);

    addAndMakeVisible (tooltipLabel);
    tooltipLabel.setLookAndFeel (&*tooltipLook);
    tooltipLabel.setJustificationType (juce::Justification::centredLeft);
    tooltipLabel.setColour (juce::Label::backgroundColourId, theme->getColour (0));
    tooltipLabel.setColour (juce::Label::textColourId, juce::Colour (0xffaaaaaa));
    tooltipLabel.watch (*this);

    const auto size = sizeAtScale (processorRef.windowScaleFactor);
    setWindowSize (size.getWidth(), size.getHeight());
    mainPanel->setPopupState (processorRef.popupDispState);

    // The modulation bars and sweep are fed only while someone can see them.
    processorRef.getEngine().setModDisplaysOpen (true);
    // From here on the framework's wrapper runs the message thread inside the host's calls.
    processorRef.getStateGate().setMessageThreadRunsInHostCalls (true);
}

Vuvozir2AudioProcessorEditor::~Vuvozir2AudioProcessorEditor()
{
    // Windows opened over this one go first, while everything they were opened over is still
    // there: none of them may outlive the window, its looks or its peer.
    closeOpenWindows();
    tooltipLabel.stopWatching();
    stopTimer (sizePersistenceTimer);
    guiRefreshValue.removeListener (this);
    processorRef.getEngine().setModDisplaysOpen (false);
    processorRef.getStateGate().setMessageThreadRunsInHostCalls (false);

    // The size rules go before the framework's editor base, which still points at them.
    setResizable (false, false);
    setConstrainer (nullptr);

    messageWindow.reset();
    mainPanel.reset();
    tooltipLabel.setLookAndFeel (nullptr);
    infoLabel.setLookAndFeel (nullptr);
}

juce::String Vuvozir2AudioProcessorEditor::getFxUnitPresetFolderPath()
{
    return processorRef.fxUnitPresetFolder;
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

    // Setting the default tells every window on the screen of a new look, other instances' ones
    // too: each would lay itself out again and ask the X server about its window, which may be one
    // whose host has already taken its parent away (a close still under way). Once the shared base
    // is the default, a window that opens leaves them be.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() != &base)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&base);
        // Typefaces are cached process-wide by name: one resolved before the base look became the
        // default would not be the embedded face.
        juce::Typeface::clearTypefaceCache();
    }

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

juce::Rectangle<int> Vuvozir2AudioProcessorEditor::sizeAtScale (float scale)
{
    return KwCornerResizeRules::sizeAtScale (scale);
}

juce::Rectangle<int> Vuvozir2AudioProcessorEditor::getScreenArea()
{
    if (! isShowing())
        return {};
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds()))
        return display->userArea;
    return {};
}

void Vuvozir2AudioProcessorEditor::setWindowSize (int width, int height)
{
    ownSize = { width, height };
    setSize (width, height);
}

void Vuvozir2AudioProcessorEditor::setPopupState (bool on)
{
    if (mainPanel != nullptr)
        mainPanel->setPopupState (on);
}

void Vuvozir2AudioProcessorEditor::showAboutWindow()
{
    showMessageWindow (aboutText);
}

void Vuvozir2AudioProcessorEditor::applyResizeRules()
{
    if (processorRef.resizeRightCorner)
    {
        const auto smallest = sizeAtScale (KwCornerResizeRules::smallestScale);
        cornerRules.setSizeLimits (smallest.getWidth(), smallest.getHeight(), (int) ((float) designWidth * 8.0f),
                                   (int) ((float) designHeight * 8.0f));
        cornerRules.setFixedAspectRatio (aspectRatio);
        setConstrainer (&cornerRules);
        setResizable (true, true);
        setBoundsConstrained (getBounds());
    }
    else
    {
        setResizable (false, false);
        ownSize = getLocalBounds();
    }
    resized();
}

void Vuvozir2AudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (theme->getColour (0));
}

juce::Rectangle<int> Vuvozir2AudioProcessorEditor::contentAreaFor (int width, int height)
{
    // The widest area of the design's ratio that fits, centred: panels cut their children at
    // fixed fractions of their own size, and off that ratio they run into each other.
    constexpr float ratio = kw::design::aspectRatio;
    // The menu's sizes are truncated products, up to a pixel off the ratio: those are the design.
    if (std::abs ((float) width / ratio - (float) height) <= 1.0f)
        return { 0, 0, juce::jmax (0, width), juce::jmax (0, height) };

    int w = juce::jmax (0, width);
    int h = juce::roundToInt ((float) w / ratio);
    if (h > height)
    {
        h = juce::jmax (0, height);
        w = juce::jmin (w, juce::roundToInt ((float) h * ratio));
    }
    return { (width - w) / 2, (height - h) / 2, w, h };
}

void Vuvozir2AudioProcessorEditor::resized()
{
    // The corner resizer under the user's hand is the user's own resizing, like the menu sizes.
    if (cornerRules.isUserResizing())
        ownSize = getLocalBounds();

    // Whatever size the host gives its window, the editor fills it (a host's window larger than
    // the editor would show a black strip) and the content keeps the design's ratio inside it;
    // a size the host chose is shown, never stored (timer 2).
    localBoundsInt = contentAreaFor (getWidth(), getHeight());
    localBoundsFloat = localBoundsInt.toFloat();

    const int x0 = localBoundsInt.getX(), y0 = localBoundsInt.getY();
    const int w = localBoundsInt.getWidth();
    const int h = localBoundsInt.getHeight();

    const int strip = juce::jmin (h, (int) (0.033f * (float) h));
    mainArea = { x0, y0, w, h - strip };
    statusStrip = { x0, y0 + h - strip, w, strip };

    const int margin = (int) (0.185f * (float) strip);
    const int side = juce::jmax (0, strip - 2 * margin);
    infoIconArea = { x0 + juce::jmax (1, (int) (0.008f * (float) w)), y0 + h - strip + margin, side, side };
    tooltipArea = { infoIconArea.getX() + side + juce::jmax (1, (int) (0.5f * (float) side)), y0 + h - strip + margin,
                    juce::jmax (0, (int) (0.7f * (float) w)), side };

    if (mainPanel != nullptr)
        mainPanel->setBounds (mainArea);
    infoLabel.setBounds (infoIconArea);
    tooltipLabel.setBounds (tooltipArea);
    if (messageWindow != nullptr)
        messageWindow->setBounds (localBoundsInt);

    startTimer (sizePersistenceTimer, sizePersistenceDelayMs);
}

void Vuvozir2AudioProcessorEditor::timerCallback (int timerId)
{
    if (timerId != sizePersistenceTimer)
        return;

    stopTimer (sizePersistenceTimer);
    if (! processorRef.resizeRightCorner)
        return;
    // Only a size the user chose is kept for the next window: a size the host gave (its own
    // area, a scaled frame) is shown but not stored.
    if (getLocalBounds() != ownSize)
        return;

    if (getWidth() != processorRef.windowWidth)
    {
        processorRef.windowWidth = getWidth();
        processorRef.windowHeight = getHeight();
    }
    const float scale = (float) getHeight() / (float) kw::design::height;
    if (scale != processorRef.windowScaleFactor)
        processorRef.windowScaleFactor = scale;
    processorRef.updateAndSaveSettingFile();
}

void Vuvozir2AudioProcessorEditor::showMessageWindow (const juce::String& text)
{
    messageWindow = std::make_unique<KwMessageWindow> (text, theme->getColour (19), theme->getColour (20),
                                                       juce::Colour (0xff000000), juce::Colour (0xff000000),
                                                       juce::Colour (0xff000000), juce::Colour (0xff000000));
    messageWindow->toFront (false);
    addAndMakeVisible (*messageWindow);
    messageWindow->setBounds (localBoundsInt);
    messageWindow->grabKeyboardFocus();
}

void Vuvozir2AudioProcessorEditor::closeMessageWndw()
{
    if (messageWindow == nullptr)
        return;
    messageWindow->setVisible (false);
    messageWindow->toBack();
}

bool Vuvozir2AudioProcessorEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    return isInterestedInPresetDrop (files);
}

void Vuvozir2AudioProcessorEditor::filesDropped (const juce::StringArray& files, int, int)
{
    presetFilesDropped (files);
}

void Vuvozir2AudioProcessorEditor::valueChanged (juce::Value&)
{
    updateGuiState();
}

void Vuvozir2AudioProcessorEditor::visibilityChanged()
{
    tooltipLabel.clearTip();
}

void Vuvozir2AudioProcessorEditor::parentHierarchyChanged()
{
    tooltipLabel.clearTip();
}

void Vuvozir2AudioProcessorEditor::updateGuiState()
{
    if (mainPanel == nullptr)
        return;

    for (int band = 0; band < VuVOZIR2_MainPanel::numBands; ++band)
        mainPanel->setFxPanelHideStateStr (band, processorRef.getFxHideStates (band));
    for (int band = 0; band < VuVOZIR2_MainPanel::numBands; ++band)
        mainPanel->setBandFxOrderStateStr (band, processorRef.getFxOrder (band));
    // A loaded state brings its own scroll positions and locks: show them too, or the next
    // scroll or lock click would write the old view back over the loaded one.
    for (int band = 0; band < VuVOZIR2_MainPanel::numBands; ++band)
        mainPanel->setBandViewPos (band, processorRef.getViewPos (band));
    mainPanel->setLockStates (processorRef.getUiStateTree().getProperty ("lockStates").toString());
}

void Vuvozir2AudioProcessorEditor::setViewPos (int band, double position)
{
    if (juce::isPositiveAndBelow (band, VuVOZIR2_MainPanel::numBands))
        kw::uistate::storeViewPos (processorRef.getUiStateTree(), band, position);
}

void Vuvozir2AudioProcessorEditor::setBandLockState (int band, bool locked)
{
    kw::uistate::storeLock (processorRef.getUiStateTree(), band, locked);
}
