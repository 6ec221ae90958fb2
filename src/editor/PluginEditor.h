#pragma once

#include "KwMainMenuHandler.h"
#include "lookandfeel/KwCLAF_Base.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

class Vuvozir2AudioProcessor;
class KwMeter;
class WaveformViewComponent;
struct ModSigState;

// The plug-in window. It holds references only: everything it is given outlives it.
class Vuvozir2AudioProcessorEditor : public juce::AudioProcessorEditor,
                                     public juce::FileDragAndDropTarget,
                                     public KwMainMenuHandler,
                                     private juce::Value::Listener
{
public:
    static constexpr int designWidth = 1150;
    static constexpr int designHeight = 670;

    Vuvozir2AudioProcessorEditor (Vuvozir2AudioProcessor& processor, KwMeter& masterLeft, KwMeter& masterRight,
                                  KwMeter& lowLeft, KwMeter& lowRight, KwMeter& midLeft, KwMeter& midRight,
                                  KwMeter& highLeft, KwMeter& highRight, WaveformViewComponent& waveformView,
                                  ModSigState& modSigState, const juce::Value& stateLoadingValue,
                                  const juce::Value& guiRefreshToggle);
    ~Vuvozir2AudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // Entry points of the panels, which find the window up their parent chain. Message thread only.
    // Stores the effect-unit preset folder every unit reads when its menu opens.
    void setFxUnitPresetFolderPath (juce::String path);
    // A band's new unit order, for the processor to record and hand to the band engine.
    void fxOrderIsChanged (int band, std::array<int, 5> order);
    // Records one unit's minimised state in the band's "uistate" text (units by index, 0 to 4).
    void fxHideStateIsChanged (int band, int unit, bool hidden);
    // Entry points of the panels: a band column's scroll position and a strip's lock.
    void setViewPos (int band, double position);
    void setBandLockState (int band, bool locked);

    // Makes the base look the framework's default with the window's menu, alert, call-out and
    // alert-button colours. Every editor does it before it builds a child.
    static void installBaseLook (KwCLAF_Base& base);

protected:
    juce::Component* getMenuParent() override { return this; }
    void setWindowSize (int width, int height) override { setSize (width, height); }

private:
    void valueChanged (juce::Value&) override;

    // First member: the base look exists before any child and outlives them all.
    juce::SharedResourcePointer<KwCLAF_Base> baseLook;

    Vuvozir2AudioProcessor& processorRef;
    std::array<KwMeter*, 8> meters;
    WaveformViewComponent& waveform;
    ModSigState& modSignals;
    juce::Value stateLoading;
    juce::Value refreshToggle;
};
