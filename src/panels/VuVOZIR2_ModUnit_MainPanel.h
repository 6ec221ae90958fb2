#pragma once

#include "DraggableItemBase.h"
#include "EnvFUnitPanel.h"
#include "KwModSelButton.h"
#include "LfoUnitPanel.h"
#include "MacroPanel.h"
#include "ModSigDispPanel.h"
#include "modSigAnimationComp.h"
#include "plugin/ModSigState.h"
#include "widgets/VuVOZIR2_GuiBase.h"
#include "lookandfeel/KwCLAF_ModSelButton.h"
#include "lookandfeel/KwCLAF_SectionLabel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

// The modulation section: the source buttons L1-L4, E1, E2 and the "Macro" toggle with the ten
// drag items and level bars above them, the settings of the chosen LFO or envelope follower, and
// below them either the sweep of the chosen source or the four macro knobs. "mod_wndwsel" (0-5)
// follows the chosen source; 6 flips the macro display; "macrodisp_onoff" follows the toggle.
class VuVOZIR2_ModUnit_MainPanel : public VuVOZIR2_GuiBase,
                                   private ModSigState::TickListener
{
public:
    static constexpr int numLfos = 4;
    static constexpr int numEnvs = 2;
    static constexpr int numSourceButtons = numLfos + numEnvs;
    static constexpr int numButtons = numSourceButtons + 1;
    static constexpr int macroToggle = numSourceButtons;
    static constexpr int numDragItems = 10;
    static constexpr int sourceRadioGroup = 1234;

    VuVOZIR2_ModUnit_MainPanel (juce::AudioProcessorValueTreeState& apvts, KwSweepTrace& sweepTrace,
                                ModSigState& modSigState);
    ~VuVOZIR2_ModUnit_MainPanel() override;

    // Binds the display selector and the "Macro" toggle; the source named by "mod_wndwsel" is
    // chosen once the message loop runs.
    void setAttachments (juce::AudioProcessorValueTreeState& apvts);
    // Shows the macro knobs while the "Macro" toggle is on, the sweep otherwise.
    void updateDispMacroPanel();

    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;

    int getNumDragItems() const noexcept { return dragItems.size(); }
    DraggableItemBase& getDragItem (int i) { return *dragItems[i]; }
    KwModSelButton& getButton (int k) { return buttons[(size_t) k]; }
    juce::TabbedComponent& getTabs() { return tabs; }
    LfoUnitPanel& getLfoPanel (int i) { return lfoPanels[(size_t) i]; }
    EnvFUnitPanel& getEnvPanel (int i) { return envPanels[(size_t) i]; }
    MacroPanel& getMacroPanel() { return macroPanel; }
    ModSigDispPanel& getDisplayPanel() { return dispPanel; }
    WaveformViewComponent& getWaveform() { return waveformView; }
    modSigAnimationComp& getLevelBars() { return levelBars; }
    juce::Label& getCaption() { return caption; }

private:
    void selectSource (int k);
    void showSource (int k);
    void displaySelectorChanged();
    bool isLoadingState() const;
    // The sweep looks for points at the processor's display tick, with the bars and the meters.
    void modDisplayTick() override;

    juce::SharedResourcePointer<KwCLAF_SectionLabel> sectionLabelLook;
    juce::SharedResourcePointer<KwCLAF_ModSelButton> modSelLook;

    juce::Rectangle<float> frameArea, settingsArea;
    juce::Rectangle<int> displayArea, captionArea, sourceStrip;
    // Kept by position: a cell with no width still belongs to its button or item.
    std::array<juce::Rectangle<int>, numButtons> buttonCells;
    std::array<juce::Rectangle<int>, numDragItems> dragCells;
    juce::Rectangle<int> levelBarArea;

    juce::Label caption;
    WaveformViewComponent waveformView;
    ModSigDispPanel dispPanel;
    juce::TabbedComponent tabs { juce::TabbedButtonBar::TabsAtTop };
    std::array<LfoUnitPanel, numLfos> lfoPanels;
    std::array<EnvFUnitPanel, numEnvs> envPanels;
    MacroPanel macroPanel;
    juce::Slider displaySelector;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> displaySelectorAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> macroToggleAttachment;
    std::array<KwModSelButton, numButtons> buttons;
    std::array<juce::String, numButtons> buttonTexts { "L1", "L2", "L3", "L4", "E1", "E2", "Macro" };
    std::array<juce::Colour, numButtons> buttonColours;
    juce::OwnedArray<DraggableItemBase> dragItems;
    modSigAnimationComp levelBars;
    ModSigState& levelState;

    // The processor's state-loading flag, when the store belongs to this plug-in's processor.
    juce::Value stateLoading;
    bool attaching = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VuVOZIR2_ModUnit_MainPanel)
};
