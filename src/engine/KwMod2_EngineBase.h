#pragma once

#include "kwWavetableHandler.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

// Common base of the modulation-source engines (LFO, envelope follower, macros). The main
// engine holds them through this base: it prepares them, passes them the host tempo and lets
// each render its channels of the modulation signal block once per block.
//
// The engines are never hosted as processors; the juce::AudioProcessor operations are stubs
// that nothing relies on.
class KwMod2_EngineBase : public juce::AudioProcessor
{
public:
    static constexpr int numTempoDivisions = 27;

    KwMod2_EngineBase();
    ~KwMod2_EngineBase() override;

    //==============================================================================
    const juce::String getName() const override { return {}; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 0; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    //==============================================================================
    // Called off the audio thread; takes the sample rate and block size and sizes every work block.
    virtual void prepare (const juce::dsp::ProcessSpec& newSpec) = 0;

    virtual void process (const juce::dsp::ProcessContextReplacing<float>&) {}
    virtual void processBlock (juce::dsp::AudioBlock<float>&, juce::MidiBuffer&) {}

    // One-output render: LFO and macro engines.
    virtual void processBlock (juce::dsp::AudioBlock<float>& /*out*/, float /*ppq*/, bool /*isPlaying*/,
                               int /*numSamples*/)
    {
    }

    // Render from the main and side-chain inputs: envelope followers.
    virtual void processBlock (juce::dsp::AudioBlock<float>& /*out*/, juce::dsp::AudioBlock<float>& /*mainIn*/,
                               juce::dsp::AudioBlock<float>& /*sideChainIn*/, float /*ppq*/, bool /*isPlaying*/,
                               int /*numSamples*/)
    {
    }

    virtual void processBlock (const juce::dsp::ProcessContextReplacing<float>&, juce::dsp::AudioBlock<float>&,
                               float, bool, int)
    {
    }

    // Builds the engine's fixed tables and ramps; called at construction.
    virtual void initialize() = 0;

    // Parameters reach the engines through their records, never through this hook.
    virtual void parameterChanged (const juce::String&, float) {}

    virtual void setBpm (float /*bpm*/) {}
    virtual void syncToHost (float /*ppq*/) {}

    //==============================================================================
    // Rate in Hz of the tempo division that the 0..1 control x selects at the given tempo;
    // 0 for an x outside the 27 divisions. Pure, so any thread may call it.
    static float getSyncedLfoRate (float x, float bpm) noexcept;

    // Display text of division k ("16/1" ... "1/64"), empty outside 0..26.
    static juce::String getTempoDivisionName (int k);

protected:
    juce::dsp::ProcessSpec spec { 10000.0, 10, 2 };

    // Seeded from the clock here, on the thread that builds the processor; the audio thread only
    // draws from it.
    juce::Random random;

    juce::SharedResourcePointer<kwWavetableHandler> wavetableHandler;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwMod2_EngineBase)
};
