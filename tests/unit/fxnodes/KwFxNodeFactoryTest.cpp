/*
 * Tests KwFxNodeFactory: how float fx-type values map to table indices, that indices outside the
 * table build KwFxNode_None, and that type 0 passes a block through unchanged. A final sweep over
 * all numFxTypes types checks that prepare stores the spec, that processBlock and reset neither
 * allocate nor free, and that the output stays finite and below 100 in magnitude. Nodes are driven
 * with juce::dsp blocks of two audio channels and six modulation channels.
 */
#include "fxnodes/KwFxNodeFactory.h"
#include "fxnodes/KwFxNode_None.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

TEST (KwFxNodeFactory, FxTypeValuesAreTruncatedAndAnythingOutsideTheRangeIsEmpty)
{
    struct Case { float value; int type; };
    // Fractions are dropped (3.7 gives 3, 22.9 gives 22). Values of 23 and above, negatives
    // including -0.5, huge magnitudes, both infinities and NaN all give 0.
    const Case cases[] = { { 0.0f, 0 },
                           { 1.0f, 1 },
                           { 3.7f, 3 },
                           { 22.0f, 22 },
                           { 22.9f, 22 },
                           { 23.0f, 0 },
                           { -1.0f, 0 },
                           { -0.5f, 0 },
                           { 1.0e30f, 0 },
                           { -1.0e30f, 0 },
                           { std::numeric_limits<float>::infinity(), 0 },
                           { -std::numeric_limits<float>::infinity(), 0 },
                           { std::numeric_limits<float>::quiet_NaN(), 0 } };

    for (const auto& c : cases)
        EXPECT_EQ (KwFxNodeFactory::toFxTypeIndex (c.value), c.type) << c.value;
}

TEST (KwFxNodeFactory, IndicesOutsideTheTableBuildTheEmptyNode)
{
    // The list covers the first indices just past the table (23 and 24) and both int extremes.
    for (const auto index : { -1, -1000, 23, 24, 1000, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
    {
        const auto node = KwFxNodeFactory::createNode (index);
        // The node must never be null for these indices, and it must be the empty type.
        ASSERT_NE (node, nullptr);
        EXPECT_NE (dynamic_cast<KwFxNode_None*> (node.get()), nullptr) << index;
    }
}

TEST (KwFxNodeFactory, EmptyNodePassesTheBlockUnchanged)
{
    auto node = KwFxNodeFactory::createNode (0);
    node->prepare ({ 48000.0, 64, 2 });

    // This AudioBlock constructor allocates 2 x 64 samples into storage, which owns the memory.
    juce::HeapBlock<char> storage;
    juce::dsp::AudioBlock<float> block (storage, 2, 64);
    // The fixed seed makes the input repeatable; the values lie in -0.5 to 0.5.
    juce::Random random (7);

    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < 64; ++i)
            block.setSample ((int) ch, (int) i, random.nextFloat() - 0.5f);

    juce::HeapBlock<char> copyStorage;
    juce::dsp::AudioBlock<float> copy (copyStorage, 2, 64);
    // The copy is taken before processing because the replacing context writes into block in
    // place.
    copy.copyFrom (block);

    juce::HeapBlock<char> modStorage;
    juce::dsp::AudioBlock<float> modSignals (modStorage, 6, 64);
    modSignals.clear();
    const juce::dsp::ProcessContextReplacing<float> context (block);
    // Uses default parameters, all modulation flags false and zeroed modulation. The check below
    // uses exact equality, so the node must leave every sample bit-for-bit unchanged.
    node->processBlock (context, modSignals, ParamData {}, ModActiveFlags {}, 64);

    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < 64; ++i)
            EXPECT_EQ (block.getSample ((int) ch, (int) i), copy.getSample ((int) ch, (int) i));
}

// Properties every effect type must keep, run over the whole table so a node is covered the
// moment the factory builds it: it is prepared with the rate and block size, its processBlock and reset
// neither allocate nor free, and its output stays finite and bounded for any knob values,
// switches and modulation, with blocks shorter than the prepared maximum.
TEST (KwFxNodeFactory, EveryTypeIsRealTimeSafeFiniteAndBounded)
{
    constexpr int maxBlock = 256;
    const juce::dsp::ProcessSpec format { 48000.0, (juce::uint32) maxBlock, 2 };

    for (int type = 0; type < KwFxNodeFactory::numFxTypes; ++type)
    {
        auto node = KwFxNodeFactory::createNode (type);
        // The tempo is set before prepare so the node has one from the start.
        node->tempo = 120.0f;
        node->prepare (format);
        EXPECT_EQ (node->spec.sampleRate, 48000.0) << "type " << type;
        EXPECT_EQ (node->spec.maximumBlockSize, (juce::uint32) maxBlock) << "type " << type;

        juce::HeapBlock<char> audioStorage, modStorage;
        juce::dsp::AudioBlock<float> audio (audioStorage, 2, maxBlock);
        juce::dsp::AudioBlock<float> modSignals (modStorage, 6, maxBlock);
        // Seeding with type + 1 gives each type a different but repeatable sequence.
        juce::Random random (type + 1);
        ParamData params;
        ModActiveFlags active {};
        std::size_t allocations = 0, frees = 0;
        bool finite = true;
        float peak = 0.0f;

        for (int blockIndex = 0; blockIndex < 200; ++blockIndex)
        {
            // New settings every 20 blocks, extremes included.
            if (blockIndex % 20 == 0)
            {
                for (int k = 0; k < 4; ++k)
                {
                    // Pick 0 gives 0, pick 1 gives 1 and picks 2 or 3 give a random value, so each
                    // knob sits at an extreme half the time. Slots 4 to 7 get 0 or 1.
                    const auto pick = random.nextInt (4);
                    params[k] = pick == 0 ? 0.0f : pick == 1 ? 1.0f : random.nextFloat();
                    params[4 + k] = (float) random.nextInt (2);
                }

                for (auto& flag : active)
                    flag = random.nextBool();
            }

            // Every third block is full length. The others take a random length from 1 to 256,
            // since nextInt (256) yields 0 to 255.
            const auto n = blockIndex % 3 == 0 ? maxBlock : 1 + random.nextInt (maxBlock);
            auto block = audio.getSubBlock (0, (size_t) n);

            for (size_t ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    block.setSample ((int) ch, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));

            // Modulation channels 0 to 4 get noise in -1 to 1, and channel 5 is cleared below. The
            // view handed to the node covers only the first n samples.
            for (size_t ch = 0; ch < 5; ++ch)
                for (int i = 0; i < n; ++i)
                    modSignals.setSample ((int) ch, i, random.nextFloat() * 2.0f - 1.0f);

            modSignals.getSingleChannelBlock (5).clear();
            auto modView = modSignals.getSubBlock (0, (size_t) n);
            const juce::dsp::ProcessContextReplacing<float> context (block);

            {
                // The check's scope covers both processBlock and the reset at block 100, so reset
                // is counted too.
                ScopedAudioThreadAllocationCheck check;
                node->processBlock (context, modView, params, active, n);

                if (blockIndex == 100)
                    node->reset();

                allocations += check.getAllocationCount();
                frees += check.getDeallocationCount();
            }

            for (size_t ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                {
                    const auto x = block.getSample ((int) ch, i);
                    finite = finite && std::isfinite (x);
                    // The peak is tracked over all 200 blocks, against an input amplitude of at
                    // most 0.5.
                    peak = juce::jmax (peak, std::abs (x));
                }
        }

        EXPECT_EQ (allocations, 0u) << "type " << type;
        EXPECT_EQ (frees, 0u) << "type " << type;
        EXPECT_TRUE (finite) << "type " << type;
        EXPECT_LT (peak, 100.0f) << "type " << type;
    }
}
