#pragma once

#include "FxKnobPanel.h"
#include "FxUnitHandler.h"
#include "KwFxUnitMenuHandler.h"
#include "MixLevSlider.h"
#include "widgets/KwWatchedComboBox.h"
#include "widgets/VuVOZIR2_GuiBase.h"
#include "lookandfeel/KwCLAF_FlatMenu.h"
#include "lookandfeel/KwCLAF_FxButton.h"
#include "lookandfeel/KwCLAF_MenuButton.h"
#include "lookandfeel/KwCLAF_PowerButton2.h"
#include "lookandfeel/KwCLAF_RcButton2.h"
#include "lookandfeel/KwCLAF_ShowHideArrowButton.h"
#include "lookandfeel/KwCLAF_UpDownButton.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The panel of one effect unit: type chooser, four captioned knobs with two modulation slots
// each, four option switches, power, the dry/wet fader, Randomize and Initialize, the unit-preset
// menu, and the drag and minimise buttons of a band unit. Band 3 is the master unit.
class VuVOZIR2_FxUnit_MainPanel : public VuVOZIR2_GuiBase,
                                  public juce::DragAndDropContainer,
                                  public juce::DragAndDropTarget,
                                  public KwFxUnitMenuHandler,
                                  public juce::MultiTimer
{
public:
    static constexpr int numKnobs = 4;
    static constexpr int presetLoadTimer = 0;
    static constexpr int presetLoadSettleMs = 100;
    static constexpr int popupCatchUpMs = 1000;

    VuVOZIR2_FxUnit_MainPanel (juce::AudioProcessorValueTreeState& state, int band, int unit,
                               juce::String fxUnitPresetFolder, const juce::Value& stateLoading);
    ~VuVOZIR2_FxUnit_MainPanel() override;

    // Applies the chooser's type: captions, category colour, pop-ups and value texts; unless
    // `keepValues` is set or a state is loading, first resets the unit to the type's defaults.
    void fxTypeIsChanged (bool keepValues);
    void rcTriggered (bool randomize);
    void updatePopupState();
    void updateDelayTimePopup();
    void handlePanelOnOffState();
    void updatePresetFolderPath() override;
    void timerCallback (int timerId) override;
    using VuVOZIR2_GuiBase::timerCallback;

    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;

    void mouseDrag (const juce::MouseEvent&) override;
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    bool shouldDrawDragImageWhenOver() override;

    // The unit-preset menu of the Menu button.
    void openPopupMenu();
    // The rows of both the unit's menus, its preset menu and its type menu, at the unit's scale.
    int menuItemHeight() const;
    juce::ValueTree getVtForSavePreset() const;
    FxUnitPresetFile::Values getPresetValues() const;
    void applyPresetValues (const FxUnitPresetFile::Values&);

    // The chooser's selection as an effect-type index (0 to 22; -1 with nothing selected).
    int getFxType() const { return typeChooser.getSelectedItemIndex(); }
    bool isMinimised() const { return minimiseButton.getToggleState(); }
    juce::Colour getCategoryColour() const { return categoryColour; }

    juce::SharedResourcePointer<KwCLAF_PowerButton2> powerLook;
    juce::SharedResourcePointer<KwCLAF_UpDownButton> dragLook;
    juce::SharedResourcePointer<KwCLAF_FxButton> optionLook;
    juce::SharedResourcePointer<KwCLAF_MenuButton> menuLook;
    juce::SharedResourcePointer<KwCLAF_FlatMenu> chooserLook;
    juce::SharedResourcePointer<KwCLAF_RcButton2> rcLook;
    juce::SharedResourcePointer<KwCLAF_ShowHideArrowButton> minimiseLook;

    juce::Rectangle<float> bodyF;
    juce::Rectangle<float> headerF;
    juce::Rectangle<int> headerRow;
    juce::Rectangle<int> centreRow;
    juce::Rectangle<int> powerBounds, dragBounds, menuBounds, minimiseBounds, chooserBounds, randomBounds,
        initBounds, mixBounds;
    juce::Array<juce::Rectangle<int>> knobPanelBounds;
    juce::Array<juce::Rectangle<int>> optionBounds;
    juce::Path headerPath;

    juce::Colour categoryColour { juce::Colours::black };
    juce::String unitName;
    const int unit;
    const int band;
    const std::array<juce::String, 4> bandWords { "low", "mid", "high", "master" };
    juce::StringArray bandUnitNames;
    bool isMaster = false;
    bool dragHover = false;
    bool popupDispAll = false;

    juce::TextButton powerButton;
    juce::TextButton dragButton;
    juce::TextButton menuButton;
    juce::TextButton minimiseButton;
    std::array<FxKnobPanel, numKnobs> knobPanels;
    std::array<juce::TextButton, numKnobs> optionButtons;
    KwWatchedComboBox typeChooser;
    juce::TextButton randomButton;
    juce::TextButton initButton;
    MixLevSlider mixSlider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> mixAttachment;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachments;
    juce::SharedResourcePointer<FxUnitHandler> fxTable;
    juce::Random random;
    juce::Value stateLoadingValue;
    // Follows the unit's type parameter. A type the host sets (automation, undo, a state) only
    // recaptions the panel; a type the user picks here also resets the unit to its defaults.
    std::unique_ptr<juce::ParameterAttachment> typeAttachment;

private:
    juce::String idPrefix() const;
    void userPickedType();
    void typeSetFromParameter (float type);
    void minimiseClicked();
    void setKnobPopup (int knob, bool on, juce::Component* editor);
    void setToDefaults (int type, bool clearSlots);
    bool isLoadingState() const;

    juce::AudioProcessorValueTreeState& store;
    bool constructed = false;
    bool pickingType = false;
    // A unit preset's type still on its way through the chooser, and how many more times the
    // load's timer may wait for it.
    bool awaitingLoadedType = false;
    int loadHoldRetries = 0;
    // A unit preset load holds the store's sync until its last value has arrived (see
    // KwParamBase::holdStoreSync).
    bool holdingStoreSync = false;
    void holdStoreSync (bool hold);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VuVOZIR2_FxUnit_MainPanel)
};
