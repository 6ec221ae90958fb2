#include "KwMeter.h"

void KwMeter::process()
{
    float peak = 0.0f;
    {
        const juce::ScopedLock sl (lock);
        if (numSamplesHeld > 0)
            peak = sampleBuffer.getMagnitude (0, 0, numSamplesHeld);
    }
    // Decay of about 20 dB per second at the 30 ms display rate.
    level.store (std::max (peak, level.load() * 0.84f));
}

void KwMeter::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1a1a19));
    const float db = juce::Decibels::gainToDecibels (level.load(), -60.0f);
    const float fraction = juce::jmap (db, -60.0f, 0.0f, 0.0f, 1.0f);
    auto bar = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xff3cb37a));
    g.fillRect (bar.removeFromBottom (bar.getHeight() * juce::jlimit (0.0f, 1.0f, fraction)));
}
