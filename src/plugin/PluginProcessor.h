#pragma once

#include "KwParamBase.h"
#include "PluginSettingState.h"
#include "editor/ModSigState.h"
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
    };

    static constexpr int numMeters = 8;

    Vuvozir2AudioProcessor();
    ~Vuvozir2AudioProcessor() override;

    const juce::String getName() const override { return "KW-ORVIK2"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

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

    VuVOZIR2_MainEngine& getEngine() { return *engine; }
    KwMeter& getMeter (int index) { return levelMeters[(size_t) index]; }
    WaveformViewComponent& getWaveformView() { return waveformView; }
    ModSigState& getModSigState() { return modSigState; }
    bool isMasterBypassed() const { return masterBypassed.load(); }

private:
    static BusesProperties makeBuses();
    void processChunk (juce::AudioBuffer<float>& buffer, int startSample, int numSamples);
    void checkLatency();
    void pushOutputMeters();

    double currentSampleRate = 0.0;
    int maxBlockSize = 10;
    int mainBusChannels = 0;
    std::unique_ptr<VuVOZIR2_MainEngine> engine;
    juce::AudioBuffer<float> dryBuffer;
    std::atomic<bool> masterBypassed { false };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> presetFadeGain { 1.0f };
    bool stateLoading = false;
    std::atomic<bool> meterCopyBusy { false };
    std::atomic<bool> meterCopyReady { false };
    int latencyCheckCountdown = 0;
    int meterCopyNumSamples = 0;
    juce::AudioBuffer<float> meterCopyBuffer;
    std::array<KwMeter, numMeters> levelMeters;
    WaveformViewComponent waveformView;
    VuVOZIR2_MainEngine::ModDepRecords modDepData;
    ModSigState modSigState;
    std::unique_ptr<juce::XmlElement> pendingStateXml;
    std::atomic<bool> statePending { false };
    juce::Value stateLoadingValue;
    juce::Value guiRefreshToggle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vuvozir2AudioProcessor)
};
