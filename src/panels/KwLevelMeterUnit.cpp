#include "KwLevelMeterUnit.h"

KwLevelMeterUnit::KwLevelMeterUnit (KwMeter& left, KwMeter& right)
    : leftMeter (left),
      rightMeter (right),
      meterThread (std::make_unique<juce::TimeSliceThread> ("Meter Thread"))
{
    for (auto* meter : { &leftMeter, &rightMeter })
    {
        addAndMakeVisible (meter);
        meter->setInterceptsMouseClicks (false, false);
    }
    // A meter another unit already analyses stays with that unit's thread.
    for (auto* meter : { &leftMeter, &rightMeter })
        meter->attachToThread (*meterThread);
    meterThread->startThread (juce::Thread::Priority::background);

    for (auto* meter : { &leftMeter, &rightMeter })
        meter->setSegmentColours (juce::Colour (0xff00a968), juce::Colour (0xfffff352), juce::Colour (0xffea5549));
}

KwLevelMeterUnit::~KwLevelMeterUnit()
{
    // Take the meters off first: removal waits for a slice in progress, which may hold a
    // meter's data lock, so the thread is never stopped in the middle of one. With no clients
    // left it leaves at once, and it is never killed.
    for (auto* meter : { &leftMeter, &rightMeter })
        meter->detachFromThread (*meterThread);
    meterThread->signalThreadShouldExit();
    meterThread->notify();
    if (! meterThread->waitForThreadToExit (stopTimeoutMs))
        meterThread->waitForThreadToExit (-1);
    meterThread.reset();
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
