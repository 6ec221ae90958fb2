#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Base of the displays that the audio side feeds and the message thread draws.
class KwGraphComp : public juce::Component,
                    public juce::TimeSliceClient,
                    public juce::Timer
{
public:
    static constexpr int bufferSize = 512;

    KwGraphComp();
    ~KwGraphComp() override;

    virtual void process() = 0;
    virtual void copySamples (const float* samples, int numSamples);
    virtual void copyPeakValue (float peak);
    virtual void copySamples (float** samples, int numChannels, int numSamples);
    int useTimeSlice() override;
    void timerCallback() override;

protected:
    juce::CriticalSection lock;
    juce::AudioBuffer<float> sampleBuffer { 1, bufferSize };
    int numSamplesHeld = 0;
    bool newData = false;
};
