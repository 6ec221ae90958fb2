/*
 * Checks the building blocks a node gets from the base class. The test node prepares them in the
 * order the effect nodes use: a smoother with its block, a phasor with its phase block, and a pair
 * of one-pole filters. The cases cover the smoother's coefficients, the filter coefficients, the
 * 1000 Hz floor, re-preparation and delay-line clearing.
 */
#include "dsp/KwFxUnitProcBase.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A node that equips itself the way the effect nodes do.
class EquippedNode : public KwFxUnitProcBase
{
public:
    void prepare (const juce::dsp::ProcessSpec& newSpec) override
    {
        spec = newSpec;
        createSmoother (spec, riseTime);
        createPhasor (spec);
        createOnePole (spec);
    }

    float riseTime = 0.35f;
};
} // namespace

TEST (KwFxUnitProcBase, SmootherCoefficientsFollowTheRiseTimeWithATenSampleFloor)
{
    struct Case { float riseTime; double sampleRate; float riseCoef; float fallCoef; };
    // The rise coefficient is 1/(riseTime × fs), e.g. 0.35 × 48000 = 16800. The fall always uses
    // 0.35 s, e.g. 0.35 × 44100 = 15435. Either is capped at 0.1, a ten-sample floor. That floor
    // applies for rise time 0, and at 20 Hz where 0.35 s is only 7 samples.
    const Case cases[] = { { 0.35f, 48000.0, 1.0f / 16800.0f, 1.0f / 16800.0f },
                           { 0.1f, 44100.0, 1.0f / 4410.0f, 1.0f / 15435.0f },
                           { 0.0f, 48000.0, 0.1f, 1.0f / 16800.0f },
                           { 0.35f, 20.0, 0.1f, 0.1f } };

    for (const auto& c : cases)
    {
        EquippedNode node;
        node.riseTime = c.riseTime;
        node.prepare ({ c.sampleRate, 256, 2 });

        ASSERT_NE (node.smoother, nullptr);
        EXPECT_FLOAT_EQ (node.smoother->riseCoef, c.riseCoef) << c.riseTime << " at " << c.sampleRate;
        EXPECT_FLOAT_EQ (node.smoother->fallCoef, c.fallCoef) << c.riseTime << " at " << c.sampleRate;
        EXPECT_EQ (node.smootherBlock.getNumChannels(), 2u);
        EXPECT_EQ (node.smootherBlock.getNumSamples(), 256u);
    }
}

TEST (KwFxUnitProcBase, PhasorAndFiltersArePreparedForTheNodesSpec)
{
    EquippedNode node;
    node.prepare ({ 96000.0, 128, 2 });

    ASSERT_NE (node.phasor, nullptr);
    EXPECT_EQ (node.phasor->sampleRate, 96000.0f);
    EXPECT_FLOAT_EQ (node.phasor->getRate(), 0.1f);
    EXPECT_FALSE (node.phasor->isRateRamping());
    EXPECT_EQ (node.phaseBlock.getNumChannels(), 2u);
    EXPECT_EQ (node.phaseBlock.getNumSamples(), 128u);

    ASSERT_NE (node.lpFilter, nullptr);
    ASSERT_NE (node.hpFilter, nullptr);
    // Both filters use the coefficient g/(1 + g) with g = tan(π·10/fs), the same value for lowpass
    // and highpass.
    const auto g = std::tan (juce::MathConstants<float>::pi * 10.0f / 96000.0f);
    EXPECT_NEAR (node.lpFilter->coef, g / (1.0f + g), 1.0e-9f);
    EXPECT_NEAR (node.hpFilter->coef, g / (1.0f + g), 1.0e-9f);
}

TEST (KwFxUnitProcBase, FiltersCountSlowRatesAsOneThousandHertz)
{
    EquippedNode node;
    node.prepare ({ 200.0, 16, 2 });

    // 200 Hz counts as 1000 Hz for the filters and the phasor alike.
    EXPECT_EQ (node.lpFilter->sampleRate, 1000.0f);
    EXPECT_EQ (node.hpFilter->sampleRate, 1000.0f);
    EXPECT_EQ (node.phasor->sampleRate, 1000.0f);
}

TEST (KwFxUnitProcBase, PreparingAgainReplacesTheBuildingBlocksForTheNewSpec)
{
    EquippedNode node;
    node.prepare ({ 44100.0, 64, 2 });
    node.prepare ({ 48000.0, 1024, 2 });

    // The second prepare resizes both blocks and the phasor's scratch to the new block size, and
    // takes the new rate.
    EXPECT_EQ (node.smootherBlock.getNumSamples(), 1024u);
    EXPECT_EQ (node.phaseBlock.getNumSamples(), 1024u);
    EXPECT_EQ (node.phasor->sampleRate, 48000.0f);
    EXPECT_EQ (node.phasor->scratch.size(), 1024);
}

TEST (KwFxUnitProcBase, ClearDelayLineBufZeroFillsAndIsHarmlessWithoutALine)
{
    EquippedNode node;
    node.clearDelayLineBuf();
    // Clearing before any line exists leaves it with no channels.
    EXPECT_EQ (node.delayLine.getNumChannels(), 0u);

    node.createDelayLine (2050);
    // A line of 2050 samples has highest index 2049, which is also the span from each channel's
    // start to last. Writing begins at start.
    EXPECT_EQ (node.delayMaxIndex, 2049);
    EXPECT_EQ (node.delayPointers[1].last - node.delayPointers[1].start, 2049);
    EXPECT_EQ (node.delayPointers[0].write, node.delayPointers[0].start);

    node.delayLine.fill (0.5f);
    node.clearDelayLineBuf();
    EXPECT_EQ (node.delayLine.findMinAndMax(), juce::Range<float> (0.0f, 0.0f));
}
