#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

// Processor-shaped base of the main engine. The engine is never hosted, opened or saved as a
// processor: the juce::AudioProcessor operations are stubs that nothing calls; what it adds is
// the sample rate and block size, the tempo and the hooks the engine overrides.
class KwAudioProcBase : public juce::AudioProcessor
{
public:
    KwAudioProcBase() = default;
    ~KwAudioProcBase() override = default;

    const juce::String getName() const override { return {}; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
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

    virtual void prepare (juce::dsp::ProcessSpec&) {}
    virtual void process (const juce::dsp::ProcessContextReplacing<float>&) {}
    virtual void parameterChanged (const juce::String&, float) {}
    virtual void setBpm (float bpm) { tempo = (double) bpm; }

protected:
    juce::dsp::ProcessSpec spec { 10000.0, 10, 2 };
    double tempo = 10.0;

private:
    JUCE_DECLARE_NON_COPYABLE (KwAudioProcBase)
};
