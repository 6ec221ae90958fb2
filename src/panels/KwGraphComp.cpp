#include "KwGraphComp.h"

KwGraphComp::KwGraphComp()
{
    sampleBuffer.clear();
    startTimer (30);
}

KwGraphComp::~KwGraphComp()
{
    stopTimer();
}

void KwGraphComp::copySamples (const float* samples, int numSamples)
{
    const juce::ScopedLock sl (lock);
    numSamplesHeld = juce::jlimit (0, bufferSize, numSamples);
    if (samples != nullptr && numSamplesHeld > 0)
        sampleBuffer.copyFrom (0, 0, samples, numSamplesHeld);
    newData = true;
}

void KwGraphComp::copyPeakValue (float peak)
{
    copySamples (&peak, 1);
}

void KwGraphComp::copySamples (float** samples, int numChannels, int numSamples)
{
    if (samples != nullptr && numChannels > 0)
        copySamples (samples[0], numSamples);
}

int KwGraphComp::useTimeSlice()
{
    bool hasNewData = false;
    {
        const juce::ScopedLock sl (lock);
        hasNewData = std::exchange (newData, false);
    }
    if (hasNewData)
        process();
    return 10;
}

void KwGraphComp::timerCallback()
{
    if (isShowing())
        repaint();
}
