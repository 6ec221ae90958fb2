#pragma once

#include "KwPluginMenuPanel.h"
#include "widgets/VuVOZIR2_GuiBase.h"
#include "lookandfeel/KwCLAF_LogoLabel.h"
#include "panels/VuVOZIR2_BandUnitMainPanel.h"
#include "panels/VuVOZIR2_MasterUnitMainPanel.h"
#include "panels/VuVOZIR2_ModUnit_MainPanel.h"
#include "panels/VuVOZIR2_XoverPanel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

class KwMeterLevel;

// Everything above the status line: the top bar between the two logos, the three band columns,
// the crossover strip below them, and the master and modulation sections on the right. It builds
// them all, binds what they leave to it, lays them out at fixed fractions of its size, and shows
// again what a loaded state holds for unit orders and minimised units.
class VuVOZIR2_MainPanel : public VuVOZIR2_GuiBase,
                           public juce::DragAndDropContainer
{
public:
    static constexpr int numBands = 3;

    VuVOZIR2_MainPanel (juce::AudioProcessorValueTreeState& apvts, KwMeterLevel& masterLeft, KwMeterLevel& masterRight,
                        KwMeterLevel& lowLeft, KwMeterLevel& lowRight, KwMeterLevel& midLeft, KwMeterLevel& midRight, KwMeterLevel& highLeft,
                        KwMeterLevel& highRight, KwSweepTrace& waveform, std::array<juce::String, 3> fxOrders,
                        std::array<juce::String, 3> fxHideStates, std::array<double, 3> viewPositions,
                        const juce::Value& presetNameValue, juce::String lockStates, juce::String fxUnitPresetFolder,
                        ModSigState& modSigState, const juce::Value& stateLoading);
    ~VuVOZIR2_MainPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;

    void setPopupState (bool on);
    // Show what a state holds: a band's minimised units ("0_1_1_1_1") or unit order ("0_1_2_3_4").
    // A text that is not a valid one for five units leaves the band as it is.
    void setFxPanelHideStateStr (int band, juce::String states);
    void setBandFxOrderStateStr (int band, juce::String order);
    // Show a band's stored scroll position, and the strip locks ("1_0_0_1": low, mid, high, master).
    void setBandViewPos (int band, double position);
    void setLockStates (juce::String lockStates);

    juce::SharedResourcePointer<KwCLAF_LogoLabel> logoLook;

    juce::Rectangle<int> topBarArea, leftArea, masterArea, modArea, xoverArea, logo1Area, logo2Area;
    juce::RectangleList<int> bandAreas;

    juce::OwnedArray<VuVOZIR2_BandUnitMainPanel> bandPanels;
    std::unique_ptr<VuVOZIR2_MasterUnitMainPanel> masterPanel;
    VuVOZIR2_XoverPanel xoverPanel;
    std::unique_ptr<VuVOZIR2_ModUnit_MainPanel> modSection;
    KwPluginMenuPanel topBar;
    std::array<juce::Label, 2> logoLabels;

private:
    // The unit stack of a band, or nullptr when the band or its stack is missing.
    VuVOZIR2_FxPanelMain* stackOf (int band) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VuVOZIR2_MainPanel)
};
