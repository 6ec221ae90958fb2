#include "KwLevelMeterUnit.h"

#include "KwMeterThread.h"

KwLevelMeterUnit::KwLevelMeterUnit (KwMeter& left, KwMeter& right)
    : leftMeter (left),
      rightMeter (right),
      meterThread (KwMeterThread::acquire())
{
    for (auto* meter : { &leftMeter, &rightMeter })
    {
        addAndMakeVisible (meter);
        meter->setInterceptsMouseClicks (false, false);
    }
    // A meter another unit already analyses stays with that unit.
    size_t slot = 0;
    for (auto* meter : { &leftMeter, &rightMeter })
        if (meter->getAnalysisThread() == nullptr && meter->attachToThread (meterThread))
            attachedMeters[slot++] = meter;

    for (auto* meter : { &leftMeter, &rightMeter })
        meter->setSegmentColours (juce::Colour (0xff00a968), juce::Colour (0xfffff352), juce::Colour (0xffea5549));
}

KwLevelMeterUnit::~KwLevelMeterUnit()
{
    // Removal waits only for a slice of this meter in progress, which may hold its data lock;
    // the thread itself is not waited for.
    for (auto* meter : attachedMeters)
        if (meter != nullptr)
            meter->detachFromThread (meterThread);
    KwMeterThread::release();
}

void KwLevelMeterUnit::setOutlineColour (juce::Colour outline)
{
    leftMeter.setOutlineColour (outline);
    rightMeter.setOutlineColour (outline);
}

void KwLevelMeterUnit::paint (juce::Graphics& g)
{
    // Theme colour 2 with each of red, green and blue times 0.8333333, truncated: 0xff3c3c3c.
    const auto base = (*theme)[2];
    const auto scale = [] (juce::uint8 c) { return (juce::uint8) ((float) c * 0.8333333f); };
    g.fillAll (juce::Colour (scale (base.getRed()), scale (base.getGreen()), scale (base.getBlue()), base.getAlpha()));
}

void KwLevelMeterUnit::resized()
{
    const int w = getWidth(), h = getHeight();
    const int innerW = w < 3 ? 0 : w - 2;
    const int innerH = h < 3 ? 0 : h - 2;
    const int k = (int) (0.53f * (float) innerW);
    const int meterW = juce::jmax (0, innerW - k);
    leftMeter.setBounds (1, 1, meterW, innerH);
    rightMeter.setBounds (1 + k, 1, meterW, innerH);
    guiBounds = { 1, 1, innerW, innerH };
    guiBoundsF = guiBounds.toFloat();
}
