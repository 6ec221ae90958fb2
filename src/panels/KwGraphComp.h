#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Base of the displays that the audio side feeds: the message thread copies data in, a
// time-slice thread analyses it, and the message thread paints.
class KwGraphComp : public juce::Component,
                    public juce::TimeSliceClient,
                    public juce::Timer
{
public:
    static constexpr int initialCapacity = 512;
    static constexpr int timeSliceMs = 5;
    static constexpr int timerMs = 30;

    KwGraphComp();
    // Must already be off every time-slice thread.
    ~KwGraphComp() override;

    // Time-slice thread, under dataLock: analyses the data copied in since the last call.
    virtual void process() = 0;
    // Message thread. The buffer grows to the longest block handed over, so every sample counts.
    virtual void copySamples (const float* samples, int numSamples);
    // Message thread: writes the value over the samples held now.
    virtual void copyPeakValue (float value);
    // Message thread: two channels merge sample by sample into the one of larger magnitude.
    virtual void copySamples (float** channels, int numSamples, int numChannels);
    int useTimeSlice() override;
    void timerCallback() override {}

    // Message thread: a block already reduced to its absolute peak by whoever fed it, held
    // as that many samples of that value.
    void copyPeakBlock (float absolutePeak, int numSamples);

protected:
    void ensureCapacity (int numSamples);

    juce::CriticalSection dataLock;
    bool hasNewData = true;
    int bufferCapacity = initialCapacity;
    int numValidSamples = initialCapacity;
    juce::AudioBuffer<float> displayBuffer { 1, initialCapacity };
};
