#pragma once

#include "KwCornerResizeRules.h"
#include "KwDesignSize.h"
#include "KwMainMenuHandler.h"
#include "KwMessageWindow.h"
#include "TooltipComponent.h"
#include "widgets/VuVOZIR2_ColorTheme.h"
#include "VuVOZIR2_MainPanel.h"
#include "lookandfeel/KwCLAF_Base.h"
#include "lookandfeel/KwCLAF_InfoSvgLabel.h"
#include "lookandfeel/KwCLAF_TooltipLabel.h"
#include "widgets/KwMenuWatch.h"
#include "widgets/KwWindowLink.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

class Vuvozir2AudioProcessor;

// The plug-in window: the root panel over a status strip (info icon and the tooltip line). It is
// the one way by which panels reach the processor's view state: they find it up their parent
// chain and record unit orders, minimised units, scroll positions and strip locks through it.
// It holds references only: everything it is given outlives it.
class Vuvozir2AudioProcessorEditor : public juce::AudioProcessorEditor,
                                     public juce::MultiTimer,
                                     public juce::FileDragAndDropTarget,
                                     public KwMainMenuHandler,
                                     public KwWindowLink,
                                     public juce::Value::Listener
{
public:
    enum TimerIds
    {
        sizePersistenceTimer = 2,
    };

    static constexpr int sizePersistenceDelayMs = 300;

    // Shows the processor's meters, sweep and modulation levels, which outlive the window.
    explicit Vuvozir2AudioProcessorEditor (Vuvozir2AudioProcessor& processor);
    ~Vuvozir2AudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback (int timerId) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void valueChanged (juce::Value&) override;
    // Hidden or shown again: the status line starts empty.
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    // Entry points of the panels, which find the window up their parent chain. Message thread only.
    // Stores the effect-unit preset folder every unit reads when its menu opens.
    juce::Component& getWindowComponent() override { return *this; }
    juce::String getFxUnitPresetFolderPath() override;
    void setFxUnitPresetFolderPath (juce::String path) override;
    // A band's new unit order, for the processor to record and hand to the band engine.
    void fxOrderIsChanged (int band, std::array<int, 5> order) override;
    // Records one unit's minimised state in the band's "uistate" text (units by index, 0 to 4).
    void fxHideStateIsChanged (int band, int unit, bool hidden) override;
    // A band column's scroll position and a strip's lock (3 is the master's).
    void setViewPos (int band, double position) override;
    void setBandLockState (int band, bool locked) override;
    // Puts the About overlay away; it stays until the next About or the window closes.
    void closeMessageWndw();

    // Host resizing, corner resizer, limits and aspect ratio as the corner-resizer setting says;
    // then the window is laid out again.
    void applyResizeRules() override;
    // The About overlay over the whole window, replacing any earlier one.
    void showMessageWindow (const juce::String& text);
    // Shows again what the state holds for orders, minimised units, scroll positions and locks.
    void updateGuiState();

    Vuvozir2AudioProcessor& getProcessor() { return processorRef; }
    VuVOZIR2_MainPanel* getMainPanel() { return mainPanel.get(); }
    KwMessageWindow* getMessageWindow() { return messageWindow.get(); }

    // Makes the base look the framework's default with the window's menu, alert, call-out and
    // alert-button colours. Every editor does it before it builds a child.
    static void installBaseLook (KwCLAF_Base& base);

    // Where the content goes in an editor of that size: the largest area of the design's ratio,
    // centred (the whole editor at that ratio).
    static juce::Rectangle<int> contentAreaFor (int width, int height);

    // The window size at a scale of the design size (single-precision product, truncated).
    static juce::Rectangle<int> sizeAtScale (float scale);

    // First members: the looks exist before any child and outlive them all.
    juce::SharedResourcePointer<KwCLAF_Base> baseLook;
    juce::SharedResourcePointer<KwCLAF_InfoSvgLabel> infoLook;
    juce::SharedResourcePointer<KwCLAF_TooltipLabel> tooltipLook;
    juce::SharedResourcePointer<VuVOZIR2_ColorTheme> theme;

    juce::Rectangle<int> localBoundsInt;
    juce::Rectangle<float> localBoundsFloat;
    juce::Rectangle<int> mainArea, statusStrip, infoIconArea, tooltipArea;

    juce::Label infoLabel;
    TooltipComponent tooltipLabel;
    std::unique_ptr<VuVOZIR2_MainPanel> mainPanel;

    const int designWidth = kw::design::width;
    const int designHeight = kw::design::height;
    const float aspectRatio = kw::design::aspectRatio;

protected:
    // What the menus ask of the window.
    juce::Component* getMenuParent() override { return this; }
    int getContentWidth() override { return localBoundsInt.getWidth(); }
    void setWindowSize (int width, int height) override;
    juce::Rectangle<int> getScreenArea() override;
    void setPopupState (bool on) override;
    void showAboutWindow() override;

private:
    Vuvozir2AudioProcessor& processorRef;
    KwCornerResizeRules cornerRules;
    KwMenuWatch menuWatch { *this };
    std::unique_ptr<KwMessageWindow> messageWindow;
    juce::Value guiRefreshValue;
    // The size the user last chose (menu sizes, Reset Window Size, the corner resizer): the only
    // size that is stored.
    juce::Rectangle<int> ownSize;
};
