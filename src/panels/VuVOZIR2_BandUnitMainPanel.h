/*
 * Declares one band column that puts the band's control strip above a viewport holding the band's
 * effect-unit stack, and that also takes drag-and-drop and hears its scroll bar move. The layout
 * rectangles are public fields: the bounds pass fills them and the layout then reads them to place
 * the children. The band index is fixed at construction. A shared state-loading Value is watched
 * privately. The panel keeps only a reference to the parameter store it is given, so that store
 * must outlive it.
 */
#pragma once

#include "KwCustomViewPort.h"
#include "VuVOZIR2_BandCtrlPanel.h"
#include "VuVOZIR2_FxPanelMain.h"
#include "widgets/VuVOZIR2_GuiBase.h"
#include "lookandfeel/KwCLAF_Scrollbar.h"

#include <array>

// One band column: the band's strip over a scrolling stack of its five effect units.
class VuVOZIR2_BandUnitMainPanel : public VuVOZIR2_GuiBase,
                                   public juce::DragAndDropTarget,
                                   public juce::ScrollBar::Listener
{
public:
    static constexpr int viewPosReportDelayMs = 300;
    static constexpr int closeReportDelayMs = 3000;

    VuVOZIR2_BandUnitMainPanel (int band, juce::AudioProcessorValueTreeState& apvts, KwMeterLevel& left, KwMeterLevel& right,
                                juce::String fxOrder, juce::String fxHideStates, double viewPos, bool locked,
                                juce::String fxUnitPresetFolder, const juce::Value& stateLoading);
    ~VuVOZIR2_BandUnitMainPanel() override;

    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    void resize_guiBounds() override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void scrollBarMoved (juce::ScrollBar*, double newRangeStart) override;

    void setPopupState (bool on);

    juce::SharedResourcePointer<KwCLAF_Scrollbar> scrollLook;

    juce::Rectangle<int> stripRect;
    juce::Rectangle<float> bodyArea, unitArea;
    juce::Rectangle<int> viewportRect, stackRect;
    juce::RectangleList<int> unitRects;

    // Set once by the constructor; being const, it also makes the class non-assignable.
    const int band;
    int viewPos = 0;

    VuVOZIR2_BandCtrlPanel bandCtrlPanel;
    // Declared after bandCtrlPanel, so it is built after the strip and destroyed before it.
    KwCustomViewPort viewport;
    // Owned by the viewport as its viewed component.
    VuVOZIR2_FxPanelMain* fxPanel = nullptr;
    bool reportViewPosOnClose = false;

private:
    void valueChanged (juce::Value&) override;

    // A reference to the store passed to the constructor, not a copy.
    juce::AudioProcessorValueTreeState& state;
    // Locks read back after every state load, which may change them.
    juce::Value stateLoadingWatch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VuVOZIR2_BandUnitMainPanel)
};
