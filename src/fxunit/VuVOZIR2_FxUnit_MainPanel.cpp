/*
 * An effect unit's panel: the type chooser, four knob panels with option buttons, the mix fader,
 * and header buttons for power, dragging, minimising, the preset menu, randomising and
 * initialising, all bound to the parameters under idPrefix. Every type change, whether picked by
 * the user or pushed by the parameter, ends in fxTypeIsChanged. It loads defaults when asked and
 * not loading, recolours and renames the controls, and sets the knobs' value texts from fxTable. A
 * unit preset load sets the controls, queues the type, and holds store sync until a timer sees the
 * type arrive. The drag button reorders units through the KwFxUnitStackLink found among the
 * panel's parents.
 */
#include "VuVOZIR2_FxUnit_MainPanel.h"

#include "FxUnitParameterIds.h"

#include "KwFxUnitStackLink.h"
#include "lookandfeel/KwUncoveredRepaint.h"
#include "plugin/KwParamBase.h"

#include "widgets/KwMenuWatch.h"
#include "widgets/KwWindowLink.h"

#include <utility>

namespace
{
// The grey used when a type has no category theme, which is also the case for an unknown type.
constexpr juce::uint32 noEffectColour = 0xff707070;

// The framework's own colour operations, named as the panel's palette uses them.
juce::Colour themed (const VuVOZIR2_ColorTheme& theme, int index)
{
    return theme.getColour (index);
}
} // namespace

VuVOZIR2_FxUnit_MainPanel::VuVOZIR2_FxUnit_MainPanel (juce::AudioProcessorValueTreeState& state, int bandIndex,
                                                      int unitIndex, juce::String fxUnitPresetFolder,
                                                      const juce::Value& stateLoading)
    : KwFxUnitMenuHandler (*this, fxUnitPresetFolder), unit (unitIndex), band (bandIndex), store (state)
{
    // Each panel seeds its own generator, so the Randomize sequence differs from unit to unit and
    // from run to run.
    random.setSeedRandomly();
    // Shares the value with the caller, so isLoadingState sees a load started elsewhere, and
    // timerCallback's reset is seen by every holder of it.
    stateLoadingValue.referTo (stateLoading);

    // The band is clamped to 0 to 3 to index bandWords. Unit 1 is named word + "2", and
    // bandUnitNames holds all five names of the band, which drops are checked against.
    const auto& word = bandWords[(size_t) juce::jlimit (0, 3, band)];
    unitName = word + juce::String (unit + 1);
    for (int i = 1; i <= 5; ++i)
        bandUnitNames.add (word + juce::String (i));
    isMaster = band == 3;

    for (int k = 0; k < numKnobs; ++k)
    {
        auto& panel = knobPanels[(size_t) k];
        addAndMakeVisible (panel);
        // Attachments are made here, before the type is known. The type only changes texts, names
        // and colours later.
        panel.setAttachments (store, band, unit, k);
    }

    const auto& palette = *theme;
    const auto headerButtonOn = themed (palette, 0).brighter (0.01f);
    for (int k = 0; k < numKnobs; ++k)
    {
        auto& button = optionButtons[(size_t) k];
        addAndMakeVisible (button);
        button.setButtonText ("Test");
        button.setClickingTogglesState (true);
        button.setLookAndFeel (&optionLook.get());
        button.setTooltip ("FX Button  :  ");
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colours::skyblue);
        button.setColour (juce::TextButton::buttonColourId, themed (palette, 1).darker (0.05f));
        button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffa5a5a5));
        button.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff202020));
        // Option button k is bound to the parameter idPrefix() + "button" + (k + 1), so button 0
        // is "button1".
        buttonAttachments.add (new juce::AudioProcessorValueTreeState::ButtonAttachment (
            store, idPrefix() + "button" + juce::String (k + 1), button));
    }
    // A Sync switch changes what its time knob reads, whether the user or the host flips it.
    optionButtons[0].onStateChange = [this] { updateDelayTimePopup(); };
    // Buttons 0 and 1 are the ones updateDelayTimePopup reads as the Sync switches.
    optionButtons[1].onStateChange = [this] { updateDelayTimePopup(); };

    // One row of the header-button table. Each row sets a button's text, look, tooltip and colours
    // in the loop below.
    struct HeaderButton
    {
        juce::TextButton& button;
        const char* text;
        juce::LookAndFeel* look;
        const char* tooltip;
        int offColourTheme; // -1: fixed colour
        juce::uint32 textOff;
        juce::uint32 textOn;
        int buttonTheme;
    };
    const HeaderButton headerButtons[] = {
        { powerButton, "Power", &powerLook.get(), "Fx Unit On/Off :  if turn off this fx this fx process will be bypassed",
          0, 0, 0xffdddddd, 5 },
        { dragButton, "DD", &dragLook.get(),
          "Drag&Drop Arrow Button  :  press&hold and darg&drop to change band fx order", -1, 0xff707070, 0xffdddddd, 5 },
        { minimiseButton, "", &minimiseLook.get(),
          "Panel Minimize/Maximize Button :  minimizes/maxmizes the fx panel", -1, 0xff707070, 0xffdddddd, 5 },
        { menuButton, "Menu", &menuLook.get(), "Preset Menu  :  saves and loads presets of this fx unit", -1, 0xff606060,
          0xffdddddd, 6 },
        { randomButton, "R", &rcLook.get(), "Randomize :  randomize fx param values", -1, 0xff707070, 0xffeeeeee, 5 },
        { initButton, "C", &rcLook.get(), "Initialize :  initialize fx param values", -1, 0xff707070, 0xffeeeeee, 5 },
    };
    // When offColourTheme is 0 or more, the off text is themed colour 0 brightened, and textOff is
    // unused. At -1 the fixed textOff colour applies.
    for (const auto& h : headerButtons)
    {
        addAndMakeVisible (h.button);
        h.button.setButtonText (h.text);
        h.button.setLookAndFeel (h.look);
        h.button.setTooltip (h.tooltip);
        h.button.setColour (juce::TextButton::buttonOnColourId, headerButtonOn);
        h.button.setColour (juce::TextButton::buttonColourId, themed (palette, h.buttonTheme));
        h.button.setColour (juce::TextButton::textColourOffId, h.offColourTheme >= 0
                                                                   ? themed (palette, 0).brighter (0.3f)
                                                                   : juce::Colour (h.textOff));
        h.button.setColour (juce::TextButton::textColourOnId, juce::Colour (h.textOn));
    }
    // Only power and minimise keep a toggle state. The other header buttons act on click.
    powerButton.setClickingTogglesState (true);
    minimiseButton.setClickingTogglesState (true);
    buttonAttachments.add (new juce::AudioProcessorValueTreeState::ButtonAttachment (store, idPrefix() + "onoff",
                                                                                      powerButton));
    powerButton.onStateChange = [this] { handlePanelOnOffState(); };
    // The panel listens to the drag button's mouse events, so mouseDrag here can start a drag
    // while that button is held.
    dragButton.addMouseListener (this, false);
    minimiseButton.onClick = [this] { minimiseClicked(); };
    menuButton.onClick = [this] { openPopupMenu(); };
    randomButton.onClick = [this] { rcTriggered (true); };
    initButton.onClick = [this] { rcTriggered (false); };

    chooserLook->setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff606060));
    chooserLook->setColour (juce::PopupMenu::backgroundColourId, themed (palette, 19));
    chooserLook->setColour (juce::PopupMenu::textColourId, themed (palette, 20));
    chooserLook->setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    chooserLook->setColour (juce::PopupMenu::highlightedBackgroundColourId, themed (palette, 19).brighter (0.2f));

    addAndMakeVisible (typeChooser);
    typeChooser.setName ("FX Type");
    typeChooser.setLookAndFeel (&chooserLook.get());
    typeChooser.setEditableText (false);
    typeChooser.setJustificationType (juce::Justification::centredLeft);
    typeChooser.setColour (juce::ComboBox::backgroundColourId, themed (palette, 6));
    typeChooser.setColour (juce::ComboBox::textColourId, juce::Colour (0xffdddddd));
    typeChooser.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff606060));
    // Item ids are type + 1, so type 0 gets id 1 and no item uses id 0, which the chooser keeps
    // for no selection.
    typeChooser.addItem (FxUnitHandler::menuText (0), 1);
    typeChooser.setTooltip ("FX Type Menu  :  selects fx type");
    // Types 1 and up go into the submenu of their group. A type whose group is outside 0 to
    // numGroups - 1 gets no item.
    for (int group = 0; group < FxUnitHandler::numGroups; ++group)
    {
        juce::PopupMenu subMenu;
        for (int t = 1; t < FxUnitHandler::numTypes; ++t)
            if (FxUnitHandler::menuGroup (t) == group)
                subMenu.addItem (t + 1, FxUnitHandler::menuText (t));
        typeChooser.getRootMenu()->addSubMenu (FxUnitHandler::groupName (group), subMenu);
    }
    // Without the parameter there is no attachment, and userPickedType then returns before doing
    // anything.
    if (auto* typeParameter = store.getParameter (idPrefix() + "fxtype"))
    {
        typeAttachment = std::make_unique<juce::ParameterAttachment> (
            *typeParameter, [this] (float type) { typeSetFromParameter (type); }, store.undoManager);
        // Calls typeSetFromParameter right away. Because constructed is still false, this only
        // selects the chooser item.
        typeAttachment->sendInitialUpdate();
    }
    typeChooser.onChange = [this] { userPickedType(); };

    addAndMakeVisible (mixSlider);
    mixSlider.setAttachments (store, band, unit);

    // Applies the power switch's state to the controls before the first paint.
    handlePanelOnOffState();
    // After popupCatchUpMs the panel is expected to sit in its editor, so knob popups can be
    // attached. The SafePointer skips the catch-up if the panel was destroyed by then.
    juce::Timer::callAfterDelay (popupCatchUpMs, [safeThis = juce::Component::SafePointer<VuVOZIR2_FxUnit_MainPanel> (this)]
                                 {
                                     if (safeThis == nullptr)
                                         return;
                                     safeThis->updatePopupState();
                                     safeThis->popupParentPending = false;
                                 });
    constructed = true;
    // keepValues is true, so restoring a unit never replaces its parameters with defaults. This
    // call only sets names, colours and value texts.
    fxTypeIsChanged (true);
}

// Dialogs and the load timer are stopped first, so neither can call back into a half-destroyed
// panel. A store-sync hold still in place from an unfinished load is released.
VuVOZIR2_FxUnit_MainPanel::~VuVOZIR2_FxUnit_MainPanel()
{
    closeOpenWindows();
    juce::MultiTimer::stopTimer (presetLoadTimer);
    holdStoreSync (false);
    typeAttachment.reset();
    buttonAttachments.clear();
    for (auto& button : optionButtons)
        button.setLookAndFeel (nullptr);
    for (auto* button : { &powerButton, &dragButton, &menuButton, &minimiseButton, &randomButton, &initButton })
        button->setLookAndFeel (nullptr);
    typeChooser.setLookAndFeel (nullptr);
    dragButton.removeMouseListener (this);
}

juce::String VuVOZIR2_FxUnit_MainPanel::idPrefix() const
{
    return kw::fxunitid::unitPrefix (band, unit);
}

bool VuVOZIR2_FxUnit_MainPanel::isLoadingState() const
{
    // The shared value reads 1 only while a load is in progress. Any other text counts as not
    // loading.
    return stateLoadingValue.toString().getIntValue() == 1;
}

void VuVOZIR2_FxUnit_MainPanel::typeSetFromParameter (float type)
{
    // When userPickedType sets the parameter, the attachment calls back here. Skipping that echo
    // keeps the pick from also running fxTypeIsChanged with keepValues true.
    if (pickingType)
        return;
    typeChooser.setSelectedItemIndex (juce::roundToInt (type), juce::dontSendNotification);
    if (constructed)
        fxTypeIsChanged (true);
}

void VuVOZIR2_FxUnit_MainPanel::userPickedType()
{
    // The type a unit preset load queued belongs to the load's step, with the values it set.
    const bool fromLoad = std::exchange (awaitingLoadedType, false);
    // A pick from the chooser (or a queued load) is pushed to the parameter here, inside one
    // gesture.
    const int type = getFxType();
    // An unknown type, or a panel with no type parameter, changes nothing.
    if (! FxUnitHandler::isValidType (type) || typeAttachment == nullptr)
        return;
    // The choice and the defaults it brings are one step.
    if (! fromLoad)
        KwParamBase::beginUserEdit (store);
    {
        // Raised only for the parameter write, so that the echo of this write is ignored.
        const juce::ScopedValueSetter<bool> picking (pickingType, true);
        typeAttachment->setValueAsCompleteGesture ((float) type);
    }
    // keepValues is false: a user's pick brings the type's defaults, unless a load is running, as
    // it is for a loaded type.
    fxTypeIsChanged (false);
}

// With clearSlots (a new type), every slot's depth goes to 0.5, its source to 0 and every option
// button off. Without it (the Init button), only slots that have a source get their depth
// recentred, and the buttons stay. Sync notifications push each value to its parameter at once,
// inside the caller's edit step.
void VuVOZIR2_FxUnit_MainPanel::setToDefaults (int type, bool clearSlots)
{
    const auto& defaults = fxTable->defaultValues[(size_t) type];
    auto resetSlot = [clearSlots] (FxModKnob& slot)
    {
        if (clearSlots)
        {
            slot.depthKnob.setValue (0.5, juce::sendNotificationSync);
            slot.sourceSlider.setValue (0.0, juce::sendNotificationSync);
        }
        else if (slot.getSource() > 0)
        {
            slot.depthKnob.setValue (0.5, juce::sendNotificationSync);
        }
    };
    for (int k = 0; k < numKnobs; ++k)
    {
        auto& panel = knobPanels[(size_t) k];
        panel.effectKnob.setValue (defaults[(size_t) k], juce::sendNotificationSync);
        resetSlot (panel.modSlot1);
        resetSlot (panel.modSlot2);
        if (clearSlots)
            optionButtons[(size_t) k].setToggleState (false, juce::sendNotification);
    }
    // The mix default comes from the table's mix column for this type.
    mixSlider.mixSlider.setValue (defaults[FxUnitHandler::mixColumn], juce::sendNotificationSync);
    resetSlot (mixSlider.modSlot1);
    resetSlot (mixSlider.modSlot2);
}

// The popup follows the knob and both of its slot depth knobs together. The editor is passed only
// when turning it on.
void VuVOZIR2_FxUnit_MainPanel::setKnobPopup (int knob, bool on, juce::Component* editor)
{
    auto& panel = knobPanels[(size_t) knob];
    for (juce::Slider* slider : { (juce::Slider*) &panel.effectKnob, (juce::Slider*) &panel.modSlot1.depthKnob,
                                  (juce::Slider*) &panel.modSlot2.depthKnob })
        enableValuePopup (*slider, on ? editor : nullptr, on);
}

void VuVOZIR2_FxUnit_MainPanel::fxTypeIsChanged (bool keepValues)
{
    const int type = getFxType();
    const bool known = FxUnitHandler::isValidType (type);
    // A known type with keepValues false gets its defaults, unless a state or preset load is
    // running, in which case the loaded values stay.
    if (known && ! keepValues && ! isLoadingState())
        setToDefaults (type, true);

    const int categoryTheme = FxUnitHandler::categoryThemeIndex (type);
    categoryColour = categoryTheme < 0 ? juce::Colour (noEffectColour) : theme->getColour (categoryTheme);

    auto* editor = findPluginEditor();
    for (int k = 0; k < numKnobs; ++k)
    {
        auto& panel = knobPanels[(size_t) k];
        auto& button = optionButtons[(size_t) k];
        if (known)
        {
            const auto rule = fxTable->valueToText[(size_t) type][(size_t) k];
            const auto textRule = [rule] (double v) { return rule ((float) v); };
            // With popupDispAll the text rule is set here, and the popups are switched on by
            // updatePopupState.
            if (popupDispAll)
            {
                panel.effectKnob.textFromValueFunction = textRule;
            }
            else if (fxTable->popupFlags[(size_t) type][(size_t) k])
            {
                // Without an editor yet, popups are left as they were, and the delayed
                // updatePopupState from the constructor sets them later.
                if (editor != nullptr)
                    setKnobPopup (k, true, editor);
                panel.effectKnob.textFromValueFunction = textRule;
            }
            else if (editor != nullptr)
            {
                setKnobPopup (k, false, editor);
            }
            panel.effectKnob.setName (fxTable->knobNames[(size_t) type][(size_t) k]);
        }
        panel.effectKnob.setColour (juce::Slider::trackColourId, categoryColour);
        panel.repaint();
        button.setColour (juce::TextButton::buttonOnColourId, categoryColour);
        // An unknown type shows "----". The text is only set when it differs.
        const auto caption = known ? fxTable->buttonNames[(size_t) type][(size_t) k] : juce::String ("----");
        if (button.getButtonText() != caption)
            button.setButtonText (caption);
    }

    // Runs after the per-type rules, so a delay or LFO knob reads notes or milliseconds according
    // to its Sync switch.
    updateDelayTimePopup();
    // A first knob named "Type" never gets a popup, even when its flag is set.
    if (known && fxTable->knobNames[(size_t) type][0] == "Type" && editor != nullptr)
        setKnobPopup (0, false, editor);

    mixSlider.mixSlider.setColour (juce::Slider::trackColourId, categoryColour);
    mixSlider.mixSlider.setColour (juce::Slider::thumbColourId, categoryColour);
    repaint();
}

// Switches each knob's popup on or off and sets its text rule, without the names, colours or
// defaults that fxTypeIsChanged handles. An unknown type leaves everything as it is.
void VuVOZIR2_FxUnit_MainPanel::updatePopupState()
{
    const int type = getFxType();
    if (! FxUnitHandler::isValidType (type))
        return;
    auto* editor = findPluginEditor();
    for (int k = 0; k < numKnobs; ++k)
    {
        const bool on = popupDispAll || fxTable->popupFlags[(size_t) type][(size_t) k];
        if (editor != nullptr)
            setKnobPopup (k, on, editor);
        if (on)
        {
            const auto rule = fxTable->valueToText[(size_t) type][(size_t) k];
            knobPanels[(size_t) k].effectKnob.textFromValueFunction = [rule] (double v) { return rule ((float) v); };
        }
    }
    updateDelayTimePopup();
}

void VuVOZIR2_FxUnit_MainPanel::updateDelayTimePopup()
{
    const int type = getFxType();
    auto assign = [this] (int knob, kw::fxtext::Rule rule)
    {
        knobPanels[(size_t) knob].effectKnob.textFromValueFunction = [rule] (double v) { return rule ((float) v); };
    };
    const bool sync1 = optionButtons[0].getToggleState();
    const bool sync2 = optionButtons[1].getToggleState();
    // Types 1, 3 and 4 tie knob 0 to button 0. Type 2 ties knob 0 to button 0 and knob 1 to button
    // 1. Type 13 takes its LFO text from button 0. Other types keep the rules fxTypeIsChanged set.
    if (type == 1 || type == 3 || type == 4)
    {
        assign (0, fxTable->delayText (sync1));
    }
    else if (type == 2)
    {
        assign (0, fxTable->delayText (sync1));
        assign (1, fxTable->delayText (sync2));
    }
    else if (type == 13)
    {
        assign (0, fxTable->lfoText (sync1));
    }
}

void VuVOZIR2_FxUnit_MainPanel::handlePanelOnOffState()
{
    // Turning a unit off disables its knobs, option buttons and mix fader. The header, including
    // power itself, stays usable.
    const bool on = powerButton.getToggleState();
    for (auto& panel : knobPanels)
        panel.setEnabled (on);
    for (auto& button : optionButtons)
        button.setEnabled (on);
    mixSlider.setEnabled (on);
}

void VuVOZIR2_FxUnit_MainPanel::rcTriggered (bool randomize)
{
    // Randomize and Init are each one undo step.
    KwParamBase::beginUserEdit (store);
    if (randomize)
    {
        for (auto& panel : knobPanels)
        {
            // Three draws per knob whatever the slots hold, so the sequence does not depend on them.
            const float knobValue = random.nextFloat();
            const float depth1 = random.nextFloat();
            const float depth2 = random.nextFloat();
            // Each knob gets a value from nextFloat, which lies between 0 and 1. A slot without a
            // source keeps its depth, but its draw is still used up.
            panel.effectKnob.setValue (knobValue, juce::sendNotificationSync);
            if (panel.modSlot1.getSource() > 0)
                panel.modSlot1.depthKnob.setValue (depth1, juce::sendNotificationSync);
            if (panel.modSlot2.getSource() > 0)
                panel.modSlot2.depthKnob.setValue (depth2, juce::sendNotificationSync);
        }
        return;
    }
    // Init keeps the slots' sources and the option buttons, and only restores the type's values.
    const int type = getFxType();
    if (FxUnitHandler::isValidType (type))
        setToDefaults (type, false);
}

void VuVOZIR2_FxUnit_MainPanel::timerCallback (int)
{
    // The loaded type arrives through the chooser's own queued change; on a busy message thread
    // it may not have been applied yet, and releasing the hold first would let it reset the
    // values just loaded. Wait for it.
    if (awaitingLoadedType && --loadHoldRetries > 0)
        return;
    awaitingLoadedType = false;
    juce::MultiTimer::stopTimer (presetLoadTimer);
    // Clearing the shared loading flag before releasing the hold means that later type changes
    // bring defaults again.
    stateLoadingValue = 0;
    holdStoreSync (false);
}

void VuVOZIR2_FxUnit_MainPanel::holdStoreSync (bool hold)
{
    // Forwards only changes, so a second hold or release is not passed on, and the hold is never
    // taken twice.
    if (hold != holdingStoreSync)
        KwParamBase::holdStoreSync (store, hold);
    holdingStoreSync = hold;
}

void VuVOZIR2_FxUnit_MainPanel::updatePresetFolderPath()
{
    auto* editor = findParentComponentOfClass<KwWindowLink>();
    if (editor == nullptr)
        return;
    // Only a panel inside a KwWindowLink can pass the folder on. Otherwise the choice stays in
    // this panel.
    editor->setFxUnitPresetFolderPath (presetFolder);
}

// ---- layout and drawing

void VuVOZIR2_FxUnit_MainPanel::resize_guiBounds()
{
    const int w = getWidth();
    const int h = getHeight();
    guiBounds = { 0, 0, w, h };
    guiBoundsF = guiBounds.toFloat();
    const bool minimised = isMinimised();

    // The margin is 0.9% of the width for the master and 0.7% for other units, clamped to 1 to 3
    // px. At w = 400 a plain unit gets 2.8 px.
    const float margin = juce::jlimit (1.0f, 3.0f, (float) w * (isMaster ? 0.009f : 0.007f));
    bodyF = { margin, margin, juce::jmax ((float) w - 2.0f * margin, 0.0f), juce::jmax ((float) h - 2.0f * margin, 0.0f) };
    headerF = bodyF.withHeight (0.15f * bodyF.getHeight());
    headerPath.clear();
    // Only the top two corners are rounded, so the header meets the body flat.
    headerPath.addRoundedRectangle (headerF.getX(), headerF.getY(), headerF.getWidth(), headerF.getHeight(), 4.0f,
                                    4.0f, true, true, false, false);

    const auto header = headerF.toNearestInt();
    const auto body = bodyF.toNearestInt();
    // When minimised, the button row takes 12% to 88% of the width and 24% to 76% of the height,
    // since there is no body below it.
    if (minimised)
    {
        const int top = (int) (0.24f * (float) h);
        headerRow = juce::Rectangle<int>::leftTopRightBottom ((int) (0.12f * (float) w), top, (int) (0.88f * (float) w),
                                                              h - top);
    }
    else
    {
        const int m = juce::jmax (1, (int) (0.09f * (float) header.getHeight()));
        headerRow = juce::Rectangle<int>::leftTopRightBottom ((int) (0.14f * (float) header.getWidth()),
                                                              header.getY() + m,
                                                              (int) (0.86f * (float) header.getWidth()),
                                                              header.getBottom() - m);
    }
    // Every square header button has the row's height as its side.
    const int s = headerRow.getHeight();

    powerBounds = { headerRow.getX(), headerRow.getY(), s, s };
    centreRow = headerRow.reduced ((int) (0.12f * (float) headerRow.getWidth()), 0);
    dragBounds = { body.getRight() - (s + (int) (0.35f * (float) s)), headerRow.getY(), s, s };

    const int rcGap = (int) (0.18f * (float) s);
    // Init starts at the centre row's right edge, and Randomize sits one gap of 18% of s to its
    // left.
    randomBounds = { centreRow.getRight() - rcGap - s, centreRow.getY(), s, s };
    initBounds = { centreRow.getRight(), centreRow.getY(), s, s };
    const int d = centreRow.getX() - powerBounds.getRight();
    centreRow.setWidth (juce::jmax (0, centreRow.getWidth() - (s + rcGap + d)));

    const int cw = centreRow.getWidth();
    const int p = (int) (0.16f * (float) cw);
    const int pad = (int) (0.1f * (float) p);
    int q = p - pad;
    // A q below 3 becomes 2, so the menu button's width q - 2 is 0 rather than negative. With cw =
    // 200: p = 32, pad = 3, q = 29, and the menu is 27 wide.
    if (q < 3)
        q = 2;
    const int rowX = centreRow.getX();
    const int rowY = centreRow.getY();
    const int rowH = juce::jmax (centreRow.getHeight(), 2) - 2;
    menuBounds = { rowX + pad + 1, rowY + 1, q - 2, rowH };
    // The chooser starts past the menu plus a gap of 30% of the menu's width, and ends at 99.6% of
    // the row.
    const int chooserLeft = rowX + pad + q - 1 + (int) (0.3f * (float) (q - 2));
    chooserBounds = juce::Rectangle<int>::leftTopRightBottom (chooserLeft, rowY + 1, rowX + (int) (0.996f * (float) cw),
                                                              rowY + 1 + rowH);

    minimiseBounds = { (int) ((minimised ? 0.04f : 0.035f) * bodyF.getWidth()), headerRow.getY(), s, s };

    knobPanelBounds.clearQuick();
    optionBounds.clearQuick();
    // When minimised, the panel and option bounds stay empty. resized does not index them in that
    // state.
    if (minimised)
        return;

    const float bodyHeight = bodyF.getHeight();
    const int areaX = (int) bodyF.getX() + (int) (0.01f * bodyHeight);
    const int areaTop = (int) bodyF.getY() + (int) (0.03f * bodyHeight);
    const int areaWidth = (int) (0.83f * bodyF.getWidth()) - areaX;
    const int areaHeight = (int) bodyHeight - 2 * (int) (0.03f * bodyHeight);
    // The knob row starts below the header plus 3% of its height. The panels take 84% of what
    // remains.
    const int skipped = (int) (1.03f * headerF.getHeight());
    const int rest = areaHeight - skipped;
    const int panelHeight = rest - (int) (0.16f * (float) rest);
    // Each panel is 24.2% of the area's width, with a gap of 5% of a panel's width between them.
    const int panelWidth = (int) (0.242f * (float) areaWidth);
    const int panelGap = (int) (0.05f * (float) panelWidth);
    int x = areaX + 1;
    for (int k = 0; k < numKnobs; ++k)
    {
        knobPanelBounds.add ({ x, areaTop + skipped, panelWidth, panelHeight });
        x += panelWidth + panelGap;
    }

    const auto& first = knobPanelBounds.getReference (0);
    const int inset = (int) (0.08f * (float) panelWidth);
    const int inner = first.getHeight() - 2 * inset;
    // The option buttons begin just under the square inside the first panel and end at 95.2% of
    // the panel's height.
    const int optionTop = first.getY() + inset + inner + juce::jmax (1, (int) (0.02f * (float) inner));
    const auto option1 = juce::Rectangle<int>::leftTopRightBottom (first.getX() + inset, optionTop,
                                                                   first.getRight() - inset, (int) (0.952f * (float) h));
    optionBounds.add (option1);
    // Every other option button has the first one's size, centred under its own panel.
    for (int k = 1; k < numKnobs; ++k)
        optionBounds.add (option1.withCentre ({ knobPanelBounds.getReference (k).getCentreX(), option1.getCentreY() }));

    const auto& last = knobPanelBounds.getReference (numKnobs - 1);
    // The mix fader fills the space from just right of the last panel to 99.1% of the body's
    // width.
    mixBounds = juce::Rectangle<int>::leftTopRightBottom (last.getRight() + juce::jmax (1, (int) (0.03f * (float) panelWidth)),
                                                          first.getY(), (int) (0.991f * bodyF.getWidth()),
                                                          (int) (0.98f * bodyHeight));
}

int VuVOZIR2_FxUnit_MainPanel::menuItemHeight() const
{
    // 8% of the width, shared by the type chooser's menu and the preset menu.
    return (int) (0.08 * getWidth());
}

void VuVOZIR2_FxUnit_MainPanel::resized()
{
    resize_guiBounds();
    // The flat menu look reads this property when it sizes the type chooser's items.
    typeChooser.getProperties().set (KwCLAF_FlatMenu::menuItemHeightProperty(), menuItemHeight());
    const bool minimised = isMinimised();
    powerButton.setBounds (powerBounds);
    menuButton.setBounds (menuBounds);
    typeChooser.setBounds (chooserBounds);
    randomButton.setBounds (randomBounds);
    initButton.setBounds (initBounds);
    // The master unit's drag and minimise buttons get no bounds here.
    if (! isMaster)
    {
        dragButton.setBounds (dragBounds);
        minimiseButton.setBounds (minimiseBounds);
    }
    for (int k = 0; k < numKnobs; ++k)
    {
        knobPanels[(size_t) k].setVisible (! minimised);
        optionButtons[(size_t) k].setVisible (! minimised);
        if (! minimised)
        {
            knobPanels[(size_t) k].setBounds (knobPanelBounds[k]);
            optionButtons[(size_t) k].setBounds (optionBounds[k]);
        }
    }
    mixSlider.setVisible (! minimised);
    if (! minimised)
        mixSlider.setBounds (mixBounds);
}

void VuVOZIR2_FxUnit_MainPanel::paint (juce::Graphics& g)
{
    const bool minimised = isMinimised();
    g.fillAll (theme->getColour (4));
    g.setColour (theme->getColour (2));
    g.fillRoundedRectangle (bodyF, 2.0f);
    g.setColour (theme->getColour (5));
    // A minimised panel is all header colour. Otherwise only the rounded header path gets it.
    if (minimised)
        g.fillRoundedRectangle (bodyF, 2.0f);
    else
        g.fillPath (headerPath);

    auto row = centreRow;
    // Unless minimised, the chooser strip is drawn over the header's full height.
    if (! minimised)
        row = row.withY (headerF.toNearestInt().getY()).withHeight (headerF.toNearestInt().getHeight());
    g.setColour (theme->getColour (6));
    g.fillRect (row);

    // The outline in the category colour is stronger when minimised (0xbf) than when open (0x80).
    g.setColour (categoryColour.withAlpha ((juce::uint8) (minimised ? 0xbf : 0x80)));
    g.drawRoundedRectangle (bodyF, 2.0f, 1.0f);
    if (dragHover)
    {
        g.setColour (juce::Colours::white);
        g.drawRoundedRectangle (bodyF, 2.0f, 2.0f);
    }
}

// ---- reordering and minimising

void VuVOZIR2_FxUnit_MainPanel::mouseDrag (const juce::MouseEvent&)
{
    // This listener also receives the drag button's events. A drag starts only while that button
    // is held.
    if (! dragButton.isDown())
        return;
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    // Skipped when there is no drag container or a drag is already running, so one press starts at
    // most one drag.
    if (container == nullptr || container->isDragAndDropActive())
        return;
    auto snapshot = createComponentSnapshot (getLocalBounds(), true, 1.0f);
    if (! snapshot.isValid())
        return;
    const int w = getWidth();
    const int h = getHeight();
    // The image is scaled to 70% and made 68% opaque, and held at an offset to the left of the
    // pointer.
    snapshot = snapshot.rescaled (juce::jmax (1, (int) (0.7f * (float) w)), juce::jmax (1, (int) (0.7f * (float) h)));
    snapshot.multiplyAllAlphas (0.68f);
    juce::Point<int> offset (-(int) (0.63f * (float) w), -(int) (0.05f * (float) h));
    // The drag's description is unitName. Panels in the same band recognise it in
    // isInterestedInDragSource.
    KwUncoveredRepaint::dragWithoutTrace (
        [&] { container->startDragging (unitName, this, juce::ScaledImage (snapshot, 1.0), true, &offset); });
}

bool VuVOZIR2_FxUnit_MainPanel::isInterestedInDragSource (const SourceDetails& details)
{
    const auto description = details.description.toString();
    // Accepts only the names of this panel's own band, so units never move between bands and a
    // panel is never dropped on itself.
    return bandUnitNames.contains (description) && description != unitName;
}

void VuVOZIR2_FxUnit_MainPanel::itemDragEnter (const SourceDetails&)
{
    dragHover = true;
    repaint();
}

void VuVOZIR2_FxUnit_MainPanel::itemDragExit (const SourceDetails&)
{
    dragHover = false;
    repaint();
}

bool VuVOZIR2_FxUnit_MainPanel::shouldDrawDragImageWhenOver()
{
    return true;
}

void VuVOZIR2_FxUnit_MainPanel::itemDropped (const SourceDetails& details)
{
    dragHover = false;
    repaint();
    auto* stack = findParentComponentOfClass<KwFxUnitStackLink>();
    if (stack == nullptr)
        return;
    const auto names = stack->getUnitNames();
    // Positions are looked up in the stack's names, not taken from unit indices, so both units
    // must be known to the stack.
    const int target = names.indexOf (unitName);
    const int dragged = names.indexOf (details.description.toString());
    if (target < 0 || dragged < 0 || target == dragged)
        return;

    // The editor hears of the new order before the band is laid out in it.
    const auto order = kw::fxunitid::reorderedUnits (stack->getUnitOrder(), dragged, target);
    stack->setUnitOrder (order);

    if (auto* editor = findParentComponentOfClass<KwWindowLink>())
        editor->fxOrderIsChanged (stack->getStackBand(), order);
    stack->layOutBandAgain();
}

void VuVOZIR2_FxUnit_MainPanel::minimiseClicked()
{
    // The toggle state has already flipped, so this layout shows or hides the knob area to match.
    resized();
    repaint();
    if (auto* stack = findParentComponentOfClass<KwFxUnitStackLink>())
        stack->layOutBandAgain();
    if (auto* editor = findParentComponentOfClass<KwWindowLink>())
        editor->fxHideStateIsChanged (band, unit, isMinimised());
}

// ---- unit presets

void VuVOZIR2_FxUnit_MainPanel::openPopupMenu()
{
    auto* editor = findParentComponentOfClass<KwWindowLink>();
    if (editor == nullptr)
    {
        // Without an editor there is no folder or window for the menu, so none is shown and the
        // button is reset.
        menuButton.setState (juce::Button::buttonNormal);
        return;
    }
    // Read fresh on every opening, so the menu lists the folder currently set in the plug-in
    // window.
    presetFolder = editor->getFxUnitPresetFolderPath();

    const int w = getWidth();
    buildPresetMenu().showMenuAsync (juce::PopupMenu::Options()
                                         .withMinimumWidth ((int) (0.09 * w))
                                         .withStandardItemHeight (menuItemHeight())
                                         .withMaximumNumColumns (8)
                                         .withTargetComponent (&menuButton)
                                         .withParentComponent (&editor->getWindowComponent()),
                                     [safeThis = juce::Component::SafePointer<VuVOZIR2_FxUnit_MainPanel> (this)] (int result)
                                     {
                                         // The panel may be gone by the time the menu answers, so
                                         // the result is then dropped. The panel is passed on as
                                         // the parent for any dialog.
                                         if (safeThis != nullptr)
                                             safeThis->presetMenuHandler (result, safeThis.getComponent());
                                     });
    KwMenuWatch::menuOpenedFrom (*this);
    menuButton.setState (juce::Button::buttonNormal);
}

FxUnitPresetFile::Values VuVOZIR2_FxUnit_MainPanel::getPresetValues() const
{
    // Takes every value straight from the controls, and the name from the last loaded or saved
    // preset.
    FxUnitPresetFile::Values values;
    values.fxIndex = getFxType();
    auto readControl = [] (const juce::Slider& control, const FxModKnob& slot1, const FxModKnob& slot2)
    {
        FxUnitPresetFile::Control c;
        c.value = control.getValue();
        c.slots[0] = { slot1.depthKnob.getValue(), slot1.sourceSlider.getValue() };
        c.slots[1] = { slot2.depthKnob.getValue(), slot2.sourceSlider.getValue() };
        return c;
    };
    for (int k = 0; k < numKnobs; ++k)
    {
        const auto& panel = knobPanels[(size_t) k];
        values.knobs[(size_t) k] = readControl (panel.effectKnob, panel.modSlot1, panel.modSlot2);
        values.buttons[(size_t) k] = optionButtons[(size_t) k].getToggleState();
    }
    values.mix = readControl (mixSlider.mixSlider, mixSlider.modSlot1, mixSlider.modSlot2);
    values.presetName = unitPresetName.toString();
    return values;
}

juce::ValueTree VuVOZIR2_FxUnit_MainPanel::getVtForSavePreset() const
{
    auto xml = FxUnitPresetFile::toXml (getPresetValues());
    // Same attributes as a preset file, without the name.
    xml->removeAttribute ("presetname");
    return juce::ValueTree::fromXml (*xml);
}

void VuVOZIR2_FxUnit_MainPanel::applyPresetValues (const FxUnitPresetFile::Values& values)
{
    // One step, although the knobs and the type arrive later, each in a message of its own.
    KwParamBase::beginUserEdit (store);
    // Holds store sync until timerCallback, so the values set over the next messages reach the
    // store together.
    holdStoreSync (true);
    // While this reads 1 the type change that follows keeps the values set here.
    stateLoadingValue = 1;
    auto setSlot = [] (FxModKnob& slot, const FxUnitPresetFile::Slot& s)
    {
        slot.depthKnob.setValue (s.depth, juce::sendNotificationSync);
        slot.sourceSlider.setValue (s.source, juce::sendNotificationSync);
        slot.updateModTargetDisp();
    };
    auto setControl = [&setSlot] (juce::Slider& control, FxModKnob& slot1, FxModKnob& slot2,
                                  const FxUnitPresetFile::Control& c)
    {
        // The knob value is sent asynchronously, while the slots are sent at once.
        control.setValue (c.value, juce::sendNotificationAsync);
        setSlot (slot1, c.slots[0]);
        setSlot (slot2, c.slots[1]);
    };
    for (int k = 0; k < numKnobs; ++k)
    {
        auto& panel = knobPanels[(size_t) k];
        setControl (panel.effectKnob, panel.modSlot1, panel.modSlot2, values.knobs[(size_t) k]);
        optionButtons[(size_t) k].setToggleState (values.buttons[(size_t) k], juce::sendNotification);
    }
    setControl (mixSlider.mixSlider, mixSlider.modSlot1, mixSlider.modSlot2, values.mix);
    // If the type is already the loaded one, no change will be queued, and the first timer tick
    // finishes the load.
    awaitingLoadedType = typeChooser.getSelectedItemIndex() != values.fxIndex;
    loadHoldRetries = 20;
    // Sent asynchronously, so the change arrives later through userPickedType. There it counts as
    // part of this edit step, and the loading flag keeps the values just set.
    typeChooser.setSelectedItemIndex (values.fxIndex, juce::sendNotificationAsync);
    // Each tick of this timer either keeps waiting for the type or ends the load.
    juce::MultiTimer::startTimer (presetLoadTimer, presetLoadSettleMs);
}

