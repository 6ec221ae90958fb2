#include "dsp/KwGain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

struct RampCase
{
    float start;
    float target;
    int steps;     // ramp length
    int stepsDone; // values taken before the block
    int length;    // block length
};

Ramp makeRamp (const RampCase& c)
{
    Ramp ramp (c.start);
    ramp.reset (c.steps);
    ramp.setTargetValue (c.target);
    for (int i = 0; i < c.stepsDone; ++i)
        ramp.getNextValue();
    return ramp;
}

// What the ramp gives one value at a time: the values and the value after the block.
std::vector<float> stepByStep (Ramp& ramp, int length)
{
    std::vector<float> values ((size_t) length + 1);
    for (auto& v : values)
        v = ramp.getNextValue();
    return values;
}

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

const RampCase cases[] = {
    { 0.5f, 0.6155722f, 3840, 0, 512 },  // a mix glide starting
    { 0.5f, 0.6155722f, 3840, 3500, 512 }, // ... ending inside the block
    { 1.0f, 0.0f, 48, 0, 128 },         // an on/off fade shorter than the block
    { 0.3f, 0.3f, 100, 0, 64 },         // settled
    { 0.9f, 0.1f, 7, 2, 5 },            // ending on the block's last value
    { 0.2f, 0.7f, 1000, 10, 0 },        // no samples
};
} // namespace

TEST (KwGain, FilledRampGivesTheValuesOfSingleStepsBitForBit)
{
    for (const auto& c : cases)
    {
        auto reference = makeRamp (c);
        const auto expected = stepByStep (reference, c.length);

        auto ramp = makeRamp (c);
        std::vector<float> filled ((size_t) c.length + 1);
        kw::kwdsp::fillRamp (ramp, filled.data(), c.length);
        filled.back() = ramp.getNextValue(); // the ramp carries on where the block ended

        EXPECT_TRUE (sameBits (filled, expected)) << c.start << " -> " << c.target << " after " << c.stepsDone;
    }
}

TEST (KwGain, TwoRampsFilledTogetherMatchEachFilledAlone)
{
    // Every pairing, over the first case's block: a settled ramp beside a gliding one too.
    for (const auto& first : cases)
        for (const auto& second : cases)
        {
            auto a = makeRamp (first);
            auto b = makeRamp (second);
            const auto expectedA = stepByStep (a, first.length);
            const auto expectedB = stepByStep (b, first.length);

            auto rampA = makeRamp (first);
            auto rampB = makeRamp (second);
            std::vector<float> filledA ((size_t) first.length + 1), filledB ((size_t) first.length + 1);
            kw::kwdsp::fillRamps (rampA, filledA.data(), rampB, filledB.data(), first.length);
            filledA.back() = rampA.getNextValue();
            filledB.back() = rampB.getNextValue();

            EXPECT_TRUE (sameBits (filledA, expectedA) && sameBits (filledB, expectedB))
                << first.target << " with " << second.target;
        }
}
