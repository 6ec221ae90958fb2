#pragma once

#include "KwParamBase.h"
#include "engine/kwdsp/KwRealtime.h"
#include "PluginSettingState.h"
#include "editor/ModSigState.h"
#include "engine/ModDepData.h"
#include "engine/kwdsp/KwDelayRing.h"
#include "engine/VuVOZIR2_MainEngine.h"
#include "panels/KwMeter.h"
#include "panels/WaveformViewComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

class Vuvozir2AudioProcessor : public juce::AudioProcessor,
                               public KwParamBase,
                               public PluginSettingState
{
public:
    enum TimerIds
    {
        modifiedMarkerTimer = 2,
        outputMeterTimer = 4,
        startupWindowTimer = 5,
        applyQueuedStateTimer = 6,
        fadeInTimer = 7,
        stateLoadEndTimer = 8,
    };

    static constexpr int numMeters = 8;
    static constexpr int numModDepData = 16;
    static constexpr int modifiedMarkerDelayMs = 300;
    static constexpr int startupWindowMs = 2000;
    static constexpr int applyQueuedStateDelayMs = 30;
    static constexpr int fadeInDelayMs = 50;
    static constexpr int stateLoadEndDelayMs = 100;

    Vuvozir2AudioProcessor();
    ~Vuvozir2AudioProcessor() override;

    const juce::String getName() const override { return "KW-ORVIK2"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) KW_NONBLOCKING override;
    using juce::AudioProcessor::processBlock;
    // The host's own bypass: the main input passes, late by the latency reported to the host.
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) KW_NONBLOCKING override;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void timerCallback (int timerId) override;
    void fxOrderIsChanged (int band, std::array<int, 5> order) override;

    // The state XML: preset name, current preset file, the ten "uistate" texts and the plain
    // value of every parameter, in that order.
    void saveStateToXML (juce::XmlElement& xml);
    void loadStateFromXML (juce::XmlElement* xml, bool unused = false);
    juce::XmlElement getXmlStateForSaveingPreset();

    // Applies a state 30 ms later with the output faded around it; a later call replaces a
    // state still waiting.
    void queueStateLoad (std::unique_ptr<juce::XmlElement> state);
    bool isStatePending() const { return statePending.load(); }

    VuVOZIR2_MainEngine& getEngine() { return *engine; }
    KwMeter& getMeter (int index) { return levelMeters[(size_t) index]; }
    WaveformViewComponent& getWaveformView() { return waveformView; }
    ModSigState& getModSigState() { return modSigState; }
    const ModDepData& getModDepData (int index) const { return modDepData[(size_t) index]; }
    bool isMasterBypassed() const { return masterBypassed.load(); }
    juce::Value& getStateLoadingValue() { return stateLoadingValue; }
    juce::Value& getGuiRefreshToggle() { return guiRefreshToggle; }

private:
    static BusesProperties makeBuses();
    void fillIdLists();
    void processChunk (juce::AudioBuffer<float>& buffer, int startSample, int numSamples);
    void checkLatency();
    void reportPendingLatency();
    void reportLatency (int latency);
    void mixDryOutput (juce::AudioBuffer<float>& mainBus, int startSample, int n, bool bypassed);
    void pushOutputMeters();

    void handleMuteSoloChange (int switchIndex);
    bool isSwitchOn (int switchIndex) const;
    void applyMuteSoloSwitch (int band, bool isSolo, bool on);
    void writeBackMute (int band, bool on);
    void writeBackSolo (int band, bool on);
    void offerToModDepData (const juce::String& parameterID, float newValue);
    void requestModifiedMarker();
    void markPresetModified();
    void applyState (const juce::XmlElement& xml);
    void requestPresetFade (int target);

    double currentSampleRate = 0.0;
    int maxBlockSize = 10;
    int mainBusChannels = 0;
    std::unique_ptr<VuVOZIR2_MainEngine> engine;
    juce::AudioBuffer<float> dryBuffer;
    std::atomic<bool> masterBypassed { false };
    // The input as it came in, so the dry signal can arrive as late as the processed one.
    kw::kwdsp::KwDelayRing dryDelay;
    // Weight of the dry signal in the output: 1 bypassed, 0 processed; a switch fades over 10 ms.
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> bypassMix { 0.0f };
    juce::HeapBlock<float> bypassWeights;
    bool bypassSettleNext = true;
    // The latency last told to the host, readable on the audio thread.
    std::atomic<int> reportedLatency { 0 };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> presetFadeGain { 1.0f };
    // The fade target set on the message thread, taken by the audio thread at its next block
    // (the smoother itself is the audio thread's alone).
    static constexpr int noFadeRequest = -1;
    std::atomic<int> presetFadeRequest { noFadeRequest };
    std::atomic<bool> stateLoading { false };
    // Raised by the audio thread when it hands a block to the output meters, lowered by timer 4
    // once it has pushed it.
    std::atomic<bool> meterCopyBusy { false };
    // Held by timer 4 while it pushes and by a preparation while it resizes the copy; never
    // taken on the audio thread.
    juce::CriticalSection meterCopyLock;
    // Raised by parameter changes on threads other than the message thread, which must not
    // start timers; timer 4 turns it into the modified-marker timer.
    std::atomic<bool> modifiedMarkerRequested { false };
    int latencyCheckCountdown = 0;
    // A latency found by the audio thread, for timer 4 to report: the framework's report posts
    // a message to the host, which allocates.
    static constexpr int noPendingLatency = -1;
    std::atomic<int> pendingLatency { noPendingLatency };
    int meterCopyNumSamples = 0;
    juce::AudioBuffer<float> meterCopyBuffer;
    std::array<KwMeter, numMeters> levelMeters;
    WaveformViewComponent waveformView;
    VuVOZIR2_MainEngine::ModDepRecords modDepData;
    juce::StringArray modSlotParamIds;
    juce::StringArray muteSoloParamIds;
    // Mute and solo changes waiting for the thread that applies the switch rule (in the order
    // of muteSoloParamIds), and whether a thread is applying it.
    static constexpr int numMuteSoloSwitches = 6;
    std::array<std::atomic<bool>, numMuteSoloSwitches> pendingSwitches {};
    std::atomic<bool> muteSoloBusy { false };
    ModSigState modSigState;
    std::unique_ptr<juce::XmlElement> pendingStateXml;
    std::atomic<bool> statePending { false };
    juce::Value stateLoadingValue;
    juce::Value guiRefreshToggle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vuvozir2AudioProcessor)
};
