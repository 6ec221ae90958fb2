#pragma once

#include "KwGraphComp.h"

#include <atomic>

// One channel's level meter: peak of the last samples handed over, with a falling hold.
class KwMeter : public KwGraphComp
{
public:
    KwMeter() = default;

    void process() override;
    void paint (juce::Graphics&) override;

    float getLevel() const { return level.load(); }

private:
    std::atomic<float> level { 0.0f };
};
