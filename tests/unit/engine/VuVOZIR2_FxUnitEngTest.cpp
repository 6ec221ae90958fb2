#include "EngineTestRig.h"
#include "dsp/KwRealtime.h"
#include "engine/ModDepData.h"
#include "engine/VuVOZIR2_FxUnitEng.h"
#include "engine/VuVOZIR2_MainEngine.h"
#include "fxnodes/KwFxNode_None.h"
#include "support/AllocationCounter.h"

#include "fxnodes/KwFxNodeFactory.h"
#include "fxnodes/KwFxNode_None.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;   // 10 ms
constexpr int fadeBlocks = 5;    // the 50 ms type fade
constexpr int swapBlocks = 3;    // 30 ms from the build to the swap
constexpr int onOffSamples = 48; // the 1 ms on/off crossfade

// Stands in for every effect with a node that passes its input, so these tests hear only the
// unit: its mix, fades and swaps. The node's type shows in the unit's active type.
std::unique_ptr<KwFxUnitProcBase> passThroughNode (int)
{
    return std::make_unique<KwFxNode_None>();
}

// Output of the unit for a constant input of 1 once its mix ramps have settled.
float mixLaw (float mix, bool emptyEffect)
{
    const auto gain = std::pow (1.0f - mix, 0.7f) + std::pow (mix, 0.7f);
    return emptyEffect ? 0.82f * gain : gain;
}

// Waits until the unit's node builder has done all it has been given: the type asked for tried
// ahead, and the node of a change a block took up placed.
void awaitNodeBuilder (const VuVOZIR2_FxUnitEng& unit)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    while (unit.needsNodeBuilder() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for (std::chrono::microseconds (50));
    ASSERT_FALSE (unit.needsNodeBuilder()) << "the node builder never came round";
}

// The first unit of the low band of an engine that runs its node builder, as in the plug-in: every
// node of a type change is built there, woken as the type is set.
class FxUnitEngine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        unit = &engine->getBand (0).getUnit (0);
        useCountingFactory (passThroughNode);
        prepare (blockSize);
        engine->startNodeBuilder();
        ASSERT_TRUE (engine->hasNodeBuilder());
    }

    // Builds on the test's thread, which plays the host's audio and parameter threads, are
    // counted apart: only a preparation may build there.
    void useCountingFactory (VuVOZIR2_FxUnitEng::NodeFactory factory)
    {
        unit->setNodeFactory ([this, factory] (int type)
                              {
                                  if (std::this_thread::get_id() != testThread)
                                      ++builds;
                                  else if (! preparing)
                                      ++buildsOnTheTestThread;
                                  return factory != nullptr ? factory (type) : KwFxNodeFactory::createNode (type);
                              });
    }

    void prepare (int maxBlock, double rate = sampleRate)
    {
        preparing = true;
        unit->prepare ({ rate, (juce::uint32) maxBlock, 2 });
        preparing = false;
        audio = juce::dsp::AudioBlock<float> (audioStorage, 2, (size_t) juce::jmax (maxBlock, 4096));
    }

    // A control set as a host would, then the builder given the time it needs.
    void set (const juce::String& control, float value)
    {
        unit->parameterChanged ("low_unit1_" + control, value);
        awaitNodeBuilder (*unit);
    }

    // One block through the unit on the (test's) audio thread, then as long as the node builder
    // takes for what the block left it. Returns channel 0; channel 1 is checked to match.
    std::vector<float> run (int n = blockSize, float level = 1.0f)
    {
        auto out = runAlone (n, level);
        // The message thread's service tick, then the builder's rounds.
        engine->runDueUnitBuilds();
        awaitNodeBuilder (*unit);
        return out;
    }

    // The block alone, whatever the builder does meanwhile.
    std::vector<float> runAlone (int n = blockSize, float level = 1.0f)
    {
        auto block = audio.getSubBlock (0, (size_t) n);
        block.fill (level);
        const juce::dsp::ProcessContextReplacing<float> context (block);

        {
            ScopedAudioThreadAllocationCheck check;
            unit->process (context);
            audioAllocations += check.getAllocationCount();
            audioFrees += check.getDeallocationCount();
        }

        std::vector<float> out ((size_t) n);

        for (int i = 0; i < n; ++i)
        {
            out[(size_t) i] = block.getSample (0, i);
            channelsMatch = channelsMatch && (! checkChannels || block.getSample (1, i) == out[(size_t) i]);
        }

        return out;
    }

    void runBlocks (int count)
    {
        for (int i = 0; i < count; ++i)
            run();
    }

    static float peak (const std::vector<float>& v)
    {
        float p = 0.0f;

        for (auto x : v)
            p = juce::jmax (p, std::abs (x));

        return p;
    }

    void TearDown() override
    {
        EXPECT_EQ (audioAllocations, 0u);
        EXPECT_EQ (audioFrees, 0u);
        EXPECT_TRUE (channelsMatch);
        EXPECT_EQ (buildsOnTheTestThread, 0);
        // The builder ends before what its builds count.
        engine.reset();
    }

    std::unique_ptr<VuVOZIR2_MainEngine::ModDepRecords> records = orvik_test::makeModDepRecords();
    ModDepData& modDeps = (*records)[0];
    std::unique_ptr<VuVOZIR2_MainEngine> engine = std::make_unique<VuVOZIR2_MainEngine> (*records);
    VuVOZIR2_FxUnitEng* unit = nullptr;
    juce::HeapBlock<char> audioStorage;
    juce::dsp::AudioBlock<float> audio;
    std::size_t audioAllocations = 0, audioFrees = 0;
    bool channelsMatch = true, checkChannels = true;
    const std::thread::id testThread = std::this_thread::get_id();
    bool preparing = false;
    std::atomic<int> builds { 0 };
    int buildsOnTheTestThread = 0;
};
} // namespace

TEST_F (FxUnitEngine, EmptyUnitFollowsThePowerMixLaw)
{
    for (const auto mix : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
    {
        set ("slider", mix);
        runBlocks (10); // past the 80 ms mix ramp
        const auto out = run();

        for (const auto x : out)
            ASSERT_NEAR (x, mixLaw (mix, true), 1.0e-5f) << "mix " << mix;
    }

    EXPECT_NEAR (mixLaw (0.5f, true), 1.01f, 0.001f);
}

TEST_F (FxUnitEngine, FirstBlocksAfterPreparationFadeInFromSilence)
{
    const auto out = run();

    EXPECT_LT (out[0], 1.0f / (float) onOffSamples + 1.0e-6f);
    EXPECT_LT (out[onOffSamples / 2], out[onOffSamples - 1]);
    // Dry and wet start at 0.5 each, so the level right after the fade-in is the empty effect's.
    EXPECT_NEAR (out[onOffSamples], 0.82f, 0.01f);
}

TEST_F (FxUnitEngine, SwitchingOffCrossfadesOverOneMillisecondAndEndsAtTheDryInput)
{
    runBlocks (10);
    set ("onoff", 0.0f);
    const auto out = run();
    const auto processed = mixLaw (0.5f, true);

    for (int i = 1; i < onOffSamples; ++i)
    {
        ASSERT_LE (out[(size_t) i], out[(size_t) i - 1]) << i;
        ASSERT_GE (out[(size_t) i], 1.0f) << i;
        ASSERT_LT (out[(size_t) i - 1] - out[(size_t) i], (processed - 1.0f) / (float) onOffSamples + 1.0e-6f) << i;
    }

    for (size_t i = onOffSamples; i < out.size(); ++i)
        ASSERT_EQ (out[i], 1.0f) << i;

    // Settled off: the input passes unchanged, whatever it is.
    for (const auto level : { 0.3f, -0.77f })
        for (const auto x : run (blockSize, level))
            ASSERT_EQ (x, level);

    // And back on over the same crossfade.
    set ("onoff", 1.0f);
    const auto on = run();
    EXPECT_NEAR (on[0], 1.0f, 0.001f);
    EXPECT_NEAR (on.back(), processed, 1.0e-5f);
}

TEST_F (FxUnitEngine, TypeChangeFadesOutBuildsOffTheAudioThreadSwapsAndFadesIn)
{
    runBlocks (10);
    set ("fxtype", 5.0f);

    // Built by the node builder as the type is set, before any block takes it up.
    EXPECT_EQ (builds, 1);
    EXPECT_EQ (unit->getActiveFxType(), 0);

    // 50 ms fade-out of the whole output.
    std::vector<float> fadeOut;

    for (int b = 0; b < fadeBlocks; ++b)
    {
        const auto out = run();
        fadeOut.insert (fadeOut.end(), out.begin(), out.end());
    }

    EXPECT_EQ (unit->getCurrentFxType(), 5);
    EXPECT_EQ (unit->getActiveFxType(), 0);
    EXPECT_EQ (fadeOut.back(), 0.0f);

    for (size_t i = 1; i < fadeOut.size(); ++i)
        ASSERT_LE (fadeOut[i], fadeOut[i - 1]) << i;

    // 30 ms after the fade-out, silence; the old node is still the active one.
    for (int b = 0; b < swapBlocks; ++b)
    {
        EXPECT_EQ (peak (run()), 0.0f) << "block " << b;
        EXPECT_EQ (unit->getActiveFxType(), 0);
    }

    // The next block starts with the new node and fades in over 50 ms.
    std::vector<float> fadeIn;

    for (int b = 0; b < fadeBlocks; ++b)
    {
        const auto out = run();
        fadeIn.insert (fadeIn.end(), out.begin(), out.end());
        EXPECT_EQ (unit->getActiveFxType(), 5);
    }

    EXPECT_LT (fadeIn.front(), 0.001f);

    for (size_t i = 1; i < fadeIn.size(); ++i)
        ASSERT_GE (fadeIn[i], fadeIn[i - 1]) << i;

    // The stand-in node for type 5 passes its input; without the empty effect's factor.
    EXPECT_NEAR (fadeIn.back(), mixLaw (0.5f, false), 1.0e-4f);
    EXPECT_EQ (builds, 1);
}

namespace
{
// How a type change's node comes to the unit: built by the node builder's round after the block
// that takes the change up, or ahead of that block; by the builder's own thread, woken as the type
// is set; by the message thread's tick where no builder thread could be started; built ahead by a
// restore; or by the block itself while the host renders offline.
enum class NodeRoad
{
    builderAfterTheBlock,
    builderAhead,
    builderThread,
    withoutBuilderThread,
    builtAhead,
    offline,
};

// When the type is set: after ten blocks, or just before the instance's first block (a block that
// starts where nothing was heard), by a parameter or by a restore that ends with its node built.
enum class TypeSet
{
    afterTenBlocks,
    beforeTheFirstBlock,
    restoredBeforeTheFirstBlock,
};

std::vector<float> renderTypeChange (NodeRoad road, TypeSet when = TypeSet::afterTenBlocks)
{
    const auto records = orvik_test::makeModDepRecords();
    VuVOZIR2_MainEngine engine (*records);
    engine.setRenderingOffline (road == NodeRoad::offline);
    auto& unit = engine.getBand (0).getUnit (0);
    unit.setNodeFactory (passThroughNode);
    unit.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
    if (road == NodeRoad::builderThread)
        engine.startNodeBuilder();

    std::vector<float> out;
    juce::HeapBlock<char> storage;
    juce::dsp::AudioBlock<float> block (storage, 2, (size_t) blockSize);
    const auto runBlock = [&]
    {
        block.fill (1.0f);
        unit.process (juce::dsp::ProcessContextReplacing<float> (block));
        if (road == NodeRoad::builderAfterTheBlock)
            unit.serveNodeBuilder();
        if (road == NodeRoad::builderThread || road == NodeRoad::withoutBuilderThread)
            engine.runDueUnitBuilds();
        if (road == NodeRoad::builderThread)
            awaitNodeBuilder (unit);
        out.insert (out.end(), block.getChannelPointer (0), block.getChannelPointer (0) + blockSize);
    };

    for (int b = 0; when == TypeSet::afterTenBlocks && b < 10; ++b)
        runBlock();

    unit.parameterChanged ("low_unit1_fxtype", 5.0f);
    if (road == NodeRoad::builtAhead)
    {
        EXPECT_TRUE (unit.buildRequestedType());
    }
    if (road == NodeRoad::builderAhead)
    {
        EXPECT_TRUE (unit.serveNodeBuilder());
    }
    if (road == NodeRoad::builderThread)
        awaitNodeBuilder (unit);
    if (when == TypeSet::restoredBeforeTheFirstBlock)
    {
        unit.buildRequestedType();
        unit.markRequestStanding();
    }
    if (when != TypeSet::afterTenBlocks)
        unit.jumpToSettingsNextBlock();

    for (int b = 0; b < 2 * fadeBlocks + swapBlocks + 5; ++b)
        runBlock();

    EXPECT_EQ (unit.getActiveFxType(), 5);
    EXPECT_EQ (unit.getSampleClock(), (std::int64_t) out.size());
    return out;
}
} // namespace

TEST (FxUnitEngineNodeRoads, HoweverTheNodeComesTheChangeGoesInOnAudioTimeAlone)
{
    // However the node comes, the change sounds as one built the moment its fade-out ended:
    // no wall-clock time, and no thread's turn, decides when the unit is heard again.
    const auto reference = renderTypeChange (NodeRoad::builderAfterTheBlock);

    for (const auto road : { NodeRoad::builderAhead, NodeRoad::builderThread, NodeRoad::withoutBuilderThread,
                             NodeRoad::builtAhead, NodeRoad::offline })
    {
        SCOPED_TRACE ((int) road);
        const auto render = renderTypeChange (road);
        ASSERT_EQ (render.size(), reference.size());

        for (size_t i = 0; i < render.size(); ++i)
            ASSERT_EQ (render[i], reference[i]) << "sample " << i;
    }
}

TEST (FxUnitEngineNodeRoads, AChangeAtTheFirstBlockHasOneOutcomeWhereverItsNodeComesFrom)
{
    // A type a parameter sets just before the first block fades out and in there as in any block:
    // whether the builder happened to have its node ready by then (a race in playback), built it
    // after the block took it up, or the block built it because the host renders offline. A type a
    // restore set is the unit's state and is heard from that block on, whatever the road.
    const auto fading = renderTypeChange (NodeRoad::builderAfterTheBlock, TypeSet::beforeTheFirstBlock);
    EXPECT_NEAR (fading.front(), mixLaw (0.5f, true), 1.0e-3f);
    EXPECT_EQ (fading[(size_t) (fadeBlocks * blockSize)], 0.0f);
    EXPECT_NEAR (fading.back(), mixLaw (0.5f, false), 1.0e-4f);

    for (const auto when : { TypeSet::beforeTheFirstBlock, TypeSet::restoredBeforeTheFirstBlock })
        for (const auto road : { NodeRoad::builderAfterTheBlock, NodeRoad::builderAhead, NodeRoad::builderThread,
                                 NodeRoad::withoutBuilderThread, NodeRoad::builtAhead, NodeRoad::offline })
        {
            SCOPED_TRACE (std::to_string ((int) road) + (when == TypeSet::restoredBeforeTheFirstBlock ? " restored" : " set"));
            const auto render = renderTypeChange (road, when);
            ASSERT_EQ (render.size(), fading.size());

            for (size_t i = 0; i < render.size(); ++i)
                if (when == TypeSet::restoredBeforeTheFirstBlock)
                    ASSERT_NEAR (render[i], mixLaw (0.5f, false), 1.0e-5f) << "sample " << i;
                else
                    ASSERT_EQ (render[i], fading[i]) << "sample " << i;
        }
}

TEST_F (FxUnitEngine, ANodeBuiltAheadIsTakenOnlyForTheTypeItWasBuiltFor)
{
    // The builder's first try at type 9 fails, so the staged slot still holds the node built
    // ahead for type 5 when a block takes 9 up.
    bool failedOnce = false;
    useCountingFactory ([&failedOnce] (int type)
                        {
                            if (type == 9 && ! std::exchange (failedOnce, true))
                                throw std::bad_alloc();
                            return passThroughNode (type);
                        });
    runBlocks (10);
    set ("fxtype", 5.0f);
    ASSERT_EQ (builds, 1);
    // Nothing more to build for the same request (as a restore that ends would ask).
    EXPECT_FALSE (unit->buildRequestedType());

    set ("fxtype", 9.0f);
    ASSERT_EQ (builds, 2);

    for (int b = 0; b < 2 * fadeBlocks + swapBlocks + 2; ++b)
    {
        run();
        ASSERT_NE (unit->getActiveFxType(), 5) << "block " << b;
    }
    EXPECT_EQ (builds, 3);
    EXPECT_EQ (unit->getActiveFxType(), 9);
    EXPECT_NEAR (run().back(), mixLaw (0.5f, false), 1.0e-5f);
}

TEST_F (FxUnitEngine, ANodeBuiltAheadGoesInAtAJumpWhileAnotherBuildOfTheUnitRuns)
{
    // A build for the unit holds its lock for as long as a node takes (here one of a type asked
    // for and given up again before any block), and a busy machine may stall it there. The block
    // that starts where nothing was heard takes up the restored type whose node is ready and
    // plays it at once, at full level, whatever that build holds.
    std::mutex gate;
    std::condition_variable moved;
    bool building = false, release = false, left = false;
    useCountingFactory ([&] (int type)
                        {
                            if (type == 9)
                            {
                                std::unique_lock<std::mutex> lock (gate);
                                building = true;
                                moved.notify_all();
                                moved.wait (lock, [&] { return release; });
                                left = true;
                                moved.notify_all();
                            }
                            return passThroughNode (type);
                        });
    runBlocks (10);
    set ("fxtype", 5.0f);

    unit->parameterChanged ("low_unit1_fxtype", 9.0f);
    {
        std::unique_lock<std::mutex> lock (gate);
        moved.wait (lock, [&] { return building; });
    }
    // As a restore of type 5 marks it as it ends (its node is the one built ahead).
    unit->parameterChanged ("low_unit1_fxtype", 5.0f);
    unit->markRequestStanding();
    unit->jumpToSettingsNextBlock();
    const auto first = runAlone();
    {
        const std::lock_guard<std::mutex> lock (gate);
        release = true;
    }
    moved.notify_all();
    awaitNodeBuilder (*unit);
    {
        // The build given up is no longer the builder's concern, but it is still inside this
        // test's factory, which waits on what goes with this body.
        std::unique_lock<std::mutex> lock (gate);
        moved.wait (lock, [&] { return left; });
    }

    EXPECT_EQ (unit->getActiveFxType(), 5);
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_NEAR (first[i], mixLaw (0.5f, false), 1.0e-5f) << "sample " << i;

    // The other build's node waits aside: nothing fades or swaps later.
    for (int b = 0; b < 2 * fadeBlocks + swapBlocks; ++b)
        ASSERT_NEAR (peak (run()), mixLaw (0.5f, false), 1.0e-5f) << "block " << b;
    EXPECT_EQ (unit->getActiveFxType(), 5);
    EXPECT_EQ (builds, 2);
}

TEST_F (FxUnitEngine, OfSeveralQuickChangesOnlyTheLastIsHeard)
{
    runBlocks (10);

    for (const auto type : { 3.0f, 7.0f, 12.0f })
    {
        set ("fxtype", type);
        run();
    }

    for (int b = 0; b < 20; ++b)
    {
        const auto active = unit->getActiveFxType();
        ASSERT_TRUE (active == 0 || active == 12) << "block " << b << ": type " << active;
        run();
    }

    EXPECT_EQ (unit->getActiveFxType(), 12);
    EXPECT_EQ (unit->getCurrentFxType(), 12);
}

TEST_F (FxUnitEngine, ChangeBetweenBuildAndSwapNeverPlaysTheEarlierNode)
{
    runBlocks (10);
    set ("fxtype", 3.0f);
    runBlocks (fadeBlocks);
    ASSERT_EQ (builds, 1);
    ASSERT_TRUE (unit->isSwapPending());

    set ("fxtype", 9.0f);
    bool silentUntilSwap = true;
    std::vector<float> firstAudible;

    for (int b = 0; b < 30; ++b)
    {
        const auto out = run();
        EXPECT_NE (unit->getActiveFxType(), 3) << "block " << b;

        if (unit->getActiveFxType() != 9)
            silentUntilSwap = silentUntilSwap && peak (out) == 0.0f;
        else if (firstAudible.empty())
            firstAudible = out;
    }

    EXPECT_TRUE (silentUntilSwap);
    EXPECT_EQ (unit->getActiveFxType(), 9);
    EXPECT_EQ (builds, 2);
    // The newer node comes in with a fade, not at full level.
    ASSERT_FALSE (firstAudible.empty());
    EXPECT_LT (firstAudible.front(), 0.001f);
    EXPECT_LT (peak (firstAudible), mixLaw (0.5f, false) * (float) blockSize / (float) (fadeBlocks * blockSize) + 1.0e-4f);
}

TEST_F (FxUnitEngine, FxTypeOutsideTheTableGivesTheEmptyEffect)
{
    const float outside[] = { 23.0f, -1.0f, 1.0e9f, -1.0e9f, 40.5f, std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity() };

    for (const auto value : outside)
    {
        set ("fxtype", 4.0f);
        runBlocks (20);
        ASSERT_EQ (unit->getActiveFxType(), 4);

        set ("fxtype", value);
        runBlocks (20);
        EXPECT_EQ (unit->getActiveFxType(), 0) << value;
        EXPECT_NEAR (run().back(), mixLaw (0.5f, true), 1.0e-5f) << value;
    }

    set ("fxtype", 3.7f);
    runBlocks (20);
    EXPECT_EQ (unit->getActiveFxType(), 3);
}

TEST_F (FxUnitEngine, ReprepareRebuildsTheNodesForTheNewSpec)
{
    set ("fxtype", 5.0f);
    runBlocks (20);
    ASSERT_EQ (unit->getActiveFxType(), 5);
    EXPECT_EQ (unit->getActiveNode().spec.maximumBlockSize, (juce::uint32) blockSize);

    prepare (2048, 96000.0);

    EXPECT_EQ (unit->getActiveFxType(), 5);
    EXPECT_EQ (unit->getActiveNode().spec.sampleRate, 96000.0);
    EXPECT_EQ (unit->getActiveNode().spec.maximumBlockSize, 2048u);

    for (int b = 0; b < 10; ++b)
        run (2048);

    EXPECT_NEAR (run (2048).back(), mixLaw (0.5f, false), 1.0e-5f);
}

TEST_F (FxUnitEngine, ReprepareDuringATypeChangeCompletesItWithAFreshNode)
{
    runBlocks (10);
    set ("fxtype", 8.0f);
    runBlocks (2);
    ASSERT_TRUE (unit->isSwapPending());
    const int builtBefore = builds;

    prepare (1024, 44100.0);

    EXPECT_EQ (unit->getActiveFxType(), 8);
    EXPECT_EQ (unit->getActiveNode().spec.sampleRate, 44100.0);
    EXPECT_FALSE (unit->isBuildDue());
    EXPECT_FALSE (unit->isSwapPending());

    runBlocks (20);
    EXPECT_EQ (builds, builtBefore); // nothing left to build
    EXPECT_NEAR (run().back(), mixLaw (0.5f, false), 1.0e-5f);
}

TEST_F (FxUnitEngine, ChangeNoBlockHasTakenUpIsBuiltByThePreparation)
{
    // As a host that sets parameters, then prepares, then starts the audio.
    set ("fxtype", 8.0f);
    const int builtBefore = builds;
    prepare (1024, 44100.0);

    EXPECT_EQ (unit->getActiveFxType(), 8);
    EXPECT_EQ (unit->getCurrentFxType(), 8);
    runBlocks (2);
    EXPECT_FALSE (unit->isBuildDue()); // no fade out to silence waiting for a build

    runBlocks (20);
    EXPECT_EQ (builds, builtBefore);
    EXPECT_NEAR (run().back(), mixLaw (0.5f, false), 1.0e-5f);
}

TEST_F (FxUnitEngine, BuildOverlappingAReprepareIsNotSwappedInAgain)
{
    // The host prepares again while the builder builds a change a block has taken up: the factory
    // stands in for that host's call, between the build's claim and its node's placing. The try
    // ahead fails, so that the build is the change's own.
    int calls = 0;
    useCountingFactory ([this, &calls] (int type)
                        {
                            if (type == 5 && ++calls == 1)
                                throw std::bad_alloc();
                            if (type == 5 && calls == 2)
                                unit->prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
                            return passThroughNode (type);
                        });
    runBlocks (10);
    set ("fxtype", 5.0f);
    run();
    ASSERT_EQ (calls, 3); // failed ahead; the change's build, inside it the preparation's

    const auto* freshNode = &unit->getActiveNode();
    EXPECT_EQ (unit->getActiveFxType(), 5);
    runBlocks (10);

    // The fresh node keeps playing, at full level: no second swap and no fade.
    EXPECT_EQ (&unit->getActiveNode(), freshNode);
    EXPECT_NEAR (run().back(), mixLaw (0.5f, false), 1.0e-5f);
}

TEST_F (FxUnitEngine, BlocksLongerThanPreparedAreProcessedWhole)
{
    runBlocks (10);
    const auto out = run (1500);

    for (const auto x : out)
        ASSERT_NEAR (x, mixLaw (0.5f, true), 1.0e-5f);
}

TEST_F (FxUnitEngine, NodeThatCannotBeBuiltLeavesTheCurrentNodePlaying)
{
    std::atomic<bool> outOfMemory { true };
    std::atomic<int> attempts { 0 };
    useCountingFactory ([&] (int type)
                        {
                            if (type == 6 && outOfMemory.load())
                            {
                                ++attempts;
                                throw std::bad_alloc();
                            }
                            return passThroughNode (type);
                        });
    runBlocks (10);
    set ("fxtype", 6.0f);
    runBlocks (40);

    EXPECT_EQ (attempts, 2); // ahead, and once the block took it up: no retry loop of fades
    EXPECT_EQ (unit->getActiveFxType(), 0);
    EXPECT_EQ (unit->getCurrentFxType(), 0);
    EXPECT_NEAR (run().back(), mixLaw (0.5f, true), 1.0e-5f); // faded back in

    // Once memory is there again, the next change goes through.
    outOfMemory.store (false);
    set ("fxtype", 2.0f);
    runBlocks (20);
    EXPECT_EQ (unit->getActiveFxType(), 2);
}

TEST_F (FxUnitEngine, TypeChangeWhileOffWaitsUntilSwitchedOn)
{
    runBlocks (10);
    set ("onoff", 0.0f);
    runBlocks (2);
    set ("fxtype", 4.0f);
    runBlocks (20);

    EXPECT_EQ (builds, 1); // built ahead, waiting aside
    EXPECT_EQ (unit->getActiveFxType(), 0);

    for (const auto x : run (blockSize, 0.5f))
        ASSERT_EQ (x, 0.5f);

    set ("onoff", 1.0f);
    runBlocks (20);
    EXPECT_EQ (builds, 1);
    EXPECT_EQ (unit->getActiveFxType(), 4);
}

TEST_F (FxUnitEngine, MixModulationMovesTheMixAndStaysInsideItsLimits)
{
    // Channel 0 (LFO 1) at 0.5, channel 1 (LFO 2) at 1.
    juce::HeapBlock<char> sourceStorage;
    juce::dsp::AudioBlock<float> sources (sourceStorage, 10, blockSize);
    sources.clear();
    sources.getSingleChannelBlock (0).fill (0.5f);
    sources.getSingleChannelBlock (1).fill (1.0f);
    unit->modSources = sources;

    struct Case { int source; float depthKnob; float effectiveMix; };
    const Case cases[] = { { 1, 0.0f, 1.0e-5f },     // 0.5 - 0.5, held above 0
                           { 2, 1.0f, 0.999999f },   // 0.5 + 1, held below 1
                           { 1, 0.75f, 0.5f + 0.5f * ModDepData::depthFromKnob (0.75f) } };

    for (const auto& c : cases)
    {
        modDeps.isContain ("low_unit1_modsrc51", (float) c.source);
        modDeps.isContain ("low_unit1_moddep51", c.depthKnob);
        runBlocks (12);
        EXPECT_NEAR (run().back(), mixLaw (c.effectiveMix, true), 1.0e-5f) << c.source << " " << c.depthKnob;
    }
}

TEST_F (FxUnitEngine, NodesTakeTheHostTempo)
{
    set ("fxtype", 1.0f);
    runBlocks (20);
    EXPECT_EQ (unit->getActiveNode().tempo, 120.0f); // no tempo had arrived

    unit->setHostTempo (90.0f);
    run();
    EXPECT_EQ (unit->getActiveNode().tempo, 90.0f);

    unit->setHostTempo (7.0f);
    set ("fxtype", 2.0f);
    runBlocks (20);
    EXPECT_EQ (unit->getActiveNode().tempo, 7.0f);
}

TEST_F (FxUnitEngine, PhasorOfANodeTakesTheHostTempoWithAFloorOfTen)
{
    // The chorus is a node with a phasor.
    constexpr float chorus = 10.0f;
    useCountingFactory (nullptr);
    prepare (blockSize);
    checkChannels = false;

    set ("fxtype", chorus);
    runBlocks (20);
    ASSERT_NE (unit->getActiveNode().phasor, nullptr);
    EXPECT_EQ (unit->getActiveNode().phasor->tempo, 120.0f); // no tempo had arrived

    unit->setHostTempo (90.0f);
    run();
    EXPECT_EQ (unit->getActiveNode().phasor->tempo, 90.0f);
    EXPECT_FLOAT_EQ (unit->getActiveNode().phasor->samplesPerBeat, 48000.0f * 60.0f / 90.0f);

    // A node built after a very slow tempo: its own tempo as given, its phasor's held at 10.
    unit->setHostTempo (7.0f);
    set ("fxtype", 0.0f);
    runBlocks (20);
    set ("fxtype", chorus);
    runBlocks (20);
    ASSERT_EQ (unit->getActiveFxType(), 10);
    EXPECT_EQ (unit->getActiveNode().tempo, 7.0f);
    EXPECT_EQ (unit->getActiveNode().phasor->tempo, 10.0f);
    EXPECT_FLOAT_EQ (unit->getActiveNode().phasor->samplesPerBeat, 48000.0f * 60.0f / 10.0f);
}

TEST_F (FxUnitEngine, IdsOfOtherUnitsAreIgnored)
{
    for (const auto* id : { "mid_unit1_fxtype", "low_unit2_fxtype", "master_fx_fxtype", "low_unit1_fxtyp" })
        unit->parameterChanged (id, 5.0f);

    unit->parameterChanged ("low_unit2_slider", 0.0f);
    runBlocks (20);

    EXPECT_EQ (builds, 0);
    EXPECT_NEAR (run().back(), mixLaw (0.5f, true), 1.0e-5f);

    auto& master = engine->getMasterUnit();
    master.setNodeFactory (passThroughNode);
    master.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
    master.parameterChanged ("master_fx_slider", 1.0f);
    master.parameterChanged ("master_fx_fxtype", 2.0f);
    auto block = audio.getSubBlock (0, blockSize);

    for (int b = 0; b < 20; ++b)
    {
        block.fill (1.0f);
        master.process (juce::dsp::ProcessContextReplacing<float> (block));
        engine->runDueUnitBuilds();
        awaitNodeBuilder (master);
    }

    EXPECT_EQ (master.getActiveFxType(), 2);
    EXPECT_NEAR (block.getSample (0, blockSize - 1), 1.0f, 1.0e-5f);
}

TEST_F (FxUnitEngine, AudioThreadNeverAllocatesAcrossManyTypeChanges)
{
    // TearDown checks the count; here every real effect type is visited, with modulation running.
    useCountingFactory (nullptr);
    prepare (blockSize);
    checkChannels = false;
    juce::HeapBlock<char> sourceStorage;
    juce::dsp::AudioBlock<float> sources (sourceStorage, 10, blockSize);
    sources.fill (0.25f);
    unit->modSources = sources;
    modDeps.isContain ("low_unit1_modsrc11", 3.0f);
    modDeps.isContain ("low_unit1_moddep11", 0.9f);

    for (int type = 22; type >= 0; --type)
    {
        set ("fxtype", (float) type);
        runBlocks (type % 3 == 0 ? 3 : 12); // some changes land mid-fade or between build and swap
        unit->setHostTempo (60.0f + (float) type);
    }

    runBlocks (20);
    EXPECT_EQ (unit->getActiveFxType(), 0);
}

TEST (FxUnitEngineThreads, ConcurrentChangesNeverSwapWithoutAFade)
{
    // The threads of a type change run freely: an audio thread, a parameter thread that changes
    // the type every few blocks, the node builder that the change wakes, and a message thread
    // whose service tick wakes the builder for a change a block took up (or, where no builder
    // thread could be started, runs the builder's rounds itself). With a constant input, any swap
    // at a level above silence shows as a jump between neighbouring samples (the empty effect's
    // factor), far larger than a fade step.
    for (const bool builder : { true, false })
    {
        SCOPED_TRACE (builder ? "node builder" : "without a builder thread");
        const auto records = orvik_test::makeModDepRecords();
        VuVOZIR2_MainEngine engine (*records);
        auto& unit = engine.getBand (0).getUnit (0);
        unit.setNodeFactory (passThroughNode);
        unit.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
        if (builder)
            engine.startNodeBuilder();

        constexpr int numBlocks = 2000;
        std::atomic<int> blocksDone { 0 };
        std::atomic<bool> audioDone { false };
        std::atomic<int> polls { 0 };
        float largestStep = 0.0f;
        std::size_t allocations = 0;

        std::thread audioThread ([&]
                                 {
                                     juce::HeapBlock<char> storage;
                                     juce::dsp::AudioBlock<float> block (storage, 2, blockSize);
                                     float previous = 0.0f;
                                     ScopedAudioThreadAllocationCheck check;

                                     for (int b = 0; b < numBlocks; ++b)
                                     {
                                         block.fill (1.0f);
                                         unit.process (juce::dsp::ProcessContextReplacing<float> (block));

                                         // Skip the first blocks: the unit fades in after preparation.
                                         for (int i = 0; i < blockSize; ++i)
                                         {
                                             const auto x = block.getSample (0, i);

                                             if (b > 10)
                                                 largestStep = juce::jmax (largestStep, std::abs (x - previous));

                                             previous = x;
                                         }

                                         blocksDone.store (b + 1);

                                         // Paced like a real device against the poll: at least one
                                         // whole poll of the message thread per block.
                                         const auto target = polls.load() + 2;
#if KW_REALTIME_SANITIZER
                                         // The test's own pacing, not the unit's work.
                                         const __rtsan::ScopedDisabler pacing;
#endif

                                         while (polls.load() < target)
                                             std::this_thread::yield();
                                     }

                                     allocations = check.getAllocationCount() + check.getDeallocationCount();
                                     audioDone.store (true);
                                 });

        std::thread parameterThread ([&]
                                     {
                                         juce::Random random (42);
                                         int nextChange = 20;

                                         while (! audioDone.load())
                                         {
                                             if (blocksDone.load() < nextChange)
                                             {
                                                 std::this_thread::yield();
                                                 continue;
                                             }

                                             unit.parameterChanged ("low_unit1_fxtype", (float) random.nextInt (4));
                                             nextChange += 1 + random.nextInt (15);
                                         }
                                     });

        while (! audioDone.load())
        {
            engine.runDueUnitBuilds();
            polls.fetch_add (1);
        }

        audioThread.join();
        parameterThread.join();

        // A fade step is at most 1.24 / 2400; the empty effect's factor alone would jump by 0.18.
        EXPECT_LT (largestStep, 0.001f);
        EXPECT_EQ (allocations, 0u);
    }
}

// A unit whose settled blocks are taken as fixed passes sounds, block by block and bit for bit,
// like a unit that runs every block through its road: through mix glides, switching off and on,
// type changes to a node and back, a modulated mix and a tempo change. Its clock moves on in the
// folded blocks too, so its type changes keep their timing.
TEST (FxUnitEngineFixedPass, SoundsExactlyLikeTheBlockRoad)
{
    constexpr int n = 64;
    ModDepData modDeps;
    modDeps.createParamMap (0, 0);
    VuVOZIR2_MainEngine engine;

    juce::HeapBlock<char> sourceStorage;
    juce::dsp::AudioBlock<float> sources (sourceStorage, 10, n);
    sources.clear();
    sources.getSingleChannelBlock (0).fill (0.5f);

    struct Side
    {
        std::unique_ptr<VuVOZIR2_FxUnitEng> unit;
        juce::HeapBlock<char> storage;
        juce::dsp::AudioBlock<float> block;
    };
    std::array<Side, 2> sides;
    for (auto& side : sides)
    {
        side.unit = std::make_unique<VuVOZIR2_FxUnitEng> (0, 0, modDeps, engine);
        side.unit->setNodeFactory (passThroughNode);
        side.unit->prepare ({ sampleRate, (juce::uint32) n, 2 });
        side.unit->modSources = sources;
        side.block = juce::dsp::AudioBlock<float> (side.storage, 2, n);
    }

    const auto set = [&sides] (const juce::String& control, float value) {
        for (auto& side : sides)
            side.unit->parameterChanged ("low_unit1_" + control, value);
    };

    struct Event { int block; const char* control; float value; };
    const Event events[] = { { 200, "slider", 0.3f },    { 400, "onoff", 0.0f },    { 500, "onoff", 1.0f },
                             { 600, "fxtype", 3.0f },    { 900, "fxtype", 0.0f },   { 1200, "slider", 1.0f },
                             { 1400, "slider", 0.0f },   { 1500, "onoff", 0.0f },   { 1550, "fxtype", 5.0f },
                             { 1600, "onoff", 1.0f } };
    juce::Random random (3);
    int folded = 0, mismatches = 0;

    for (int b = 0; b < 2000; ++b)
    {
        for (const auto& e : events)
            if (e.block == b)
                set (e.control, e.value);
        if (b == 1250 || b == 1300)
            modDeps.isContain (b == 1250 ? "low_unit1_modsrc51" : "low_unit1_moddep51", b == 1250 ? 1.0f : 0.8f);
        if (b == 1350)
            modDeps.isContain ("low_unit1_moddep51", 0.5f);
        if (b == 1700)
            for (auto& side : sides)
                side.unit->setHostTempo (90.0f);

        for (int i = 0; i < n; ++i)
        {
            const auto left = random.nextFloat() - 0.5f, right = random.nextFloat() - 0.5f;
            for (auto& side : sides)
            {
                side.block.setSample (0, i, left);
                side.block.setSample (1, i, right);
            }
        }

        for (auto& side : sides)
            side.unit->latchModReaders();

        sides[0].unit->process (juce::dsp::ProcessContextReplacing<float> (sides[0].block));

        VuVOZIR2_FxUnitEng::FixedPass pass;
        if (sides[1].unit->takeFixedPass (n, pass))
        {
            VuVOZIR2_FxUnitEng::applyFixedPasses (sides[1].block, &pass, 1);
            ++folded;
        }
        else
        {
            sides[1].unit->process (juce::dsp::ProcessContextReplacing<float> (sides[1].block));
        }

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                if (sides[0].block.getSample (ch, i) != sides[1].block.getSample (ch, i))
                    ++mismatches;

        // The builder's round, on this thread.
        for (auto& side : sides)
            side.unit->serveNodeBuilder();
    }

    EXPECT_EQ (mismatches, 0);
    EXPECT_EQ (sides[1].unit->getActiveFxType(), 5);
    EXPECT_EQ (sides[0].unit->getActiveFxType(), 5);
    // Most blocks are settled ones; glides (80 ms of mix, 50 ms fades) and modulation are not.
    EXPECT_GT (folded, 1000);
    EXPECT_LT (folded, 1900);
}

namespace
{
// Two sets of K units in series on the same input: the first runs every block through the
// units' roads, the second lets settled units hand in fixed passes, applied in one go.
struct FoldedAgainstRoad
{
    static constexpr int n = 32;

    explicit FoldedAgainstRoad (int numUnits)
    {
        modDeps.createParamMap (0, 0);
        sources = juce::dsp::AudioBlock<float> (sourceStorage, 10, n);
        sources.clear();
        sources.getSingleChannelBlock (0).fill (0.5f);

        for (auto& side : sides)
        {
            for (int k = 0; k < numUnits; ++k)
            {
                side.units.push_back (std::make_unique<VuVOZIR2_FxUnitEng> (0, 0, modDeps, engine));
                side.units.back()->setNodeFactory (passThroughNode);
                side.units.back()->modSources = sources;
            }
            side.block = juce::dsp::AudioBlock<float> (side.storage, 2, n);
        }
        prepare();
    }

    void prepare()
    {
        for (auto& side : sides)
            for (auto& unit : side.units)
                unit->prepare ({ sampleRate, (juce::uint32) n, 2 });
    }

    template <typename Change>
    void forEachUnit (Change&& change)
    {
        for (auto& side : sides)
            for (auto& unit : side.units)
                change (*unit);
    }

    // One block of the given samples through both sides; true when every output sample has
    // the same bits on both.
    bool run (const float* left, const float* right)
    {
        for (auto& side : sides)
        {
            side.block.getSingleChannelBlock (0).copyFrom (juce::dsp::AudioBlock<const float> (&left, 1, (size_t) n));
            side.block.getSingleChannelBlock (1).copyFrom (juce::dsp::AudioBlock<const float> (&right, 1, (size_t) n));
            for (auto& unit : side.units)
                unit->latchModReaders();
        }

        for (auto& unit : sides[0].units)
            unit->process (juce::dsp::ProcessContextReplacing<float> (sides[0].block));

        std::vector<VuVOZIR2_FxUnitEng::FixedPass> passes;
        for (auto& unit : sides[1].units)
        {
            VuVOZIR2_FxUnitEng::FixedPass pass;
            if (unit->takeFixedPass (n, pass))
            {
                passes.push_back (pass);
                ++folded;
                continue;
            }
            VuVOZIR2_FxUnitEng::applyFixedPasses (sides[1].block, passes.data(), (int) passes.size());
            passes.clear();
            unit->process (juce::dsp::ProcessContextReplacing<float> (sides[1].block));
        }
        VuVOZIR2_FxUnitEng::applyFixedPasses (sides[1].block, passes.data(), (int) passes.size());

        forEachUnit ([] (VuVOZIR2_FxUnitEng& unit) { unit.serveNodeBuilder(); });

        for (int ch = 0; ch < 2; ++ch)
            if (std::memcmp (sides[0].block.getChannelPointer ((size_t) ch), sides[1].block.getChannelPointer ((size_t) ch),
                             sizeof (float) * n)
                != 0)
                return false;
        return true;
    }

    bool runNoise (juce::Random& random)
    {
        float left[n], right[n];
        for (int i = 0; i < n; ++i)
        {
            left[i] = random.nextFloat() - 0.5f;
            right[i] = random.nextFloat() - 0.5f;
        }
        return run (left, right);
    }

    struct Side
    {
        std::vector<std::unique_ptr<VuVOZIR2_FxUnitEng>> units;
        juce::HeapBlock<char> storage;
        juce::dsp::AudioBlock<float> block;
    };

    ModDepData modDeps;
    VuVOZIR2_MainEngine engine;
    juce::HeapBlock<char> sourceStorage;
    juce::dsp::AudioBlock<float> sources;
    std::array<Side, 2> sides;
    int folded = 0;
};
} // namespace

// A unit that has handed in the same fixed pass for many blocks notices every kind of change
// at the block it lands in, and from there sounds like the block road again, bit for bit.
TEST (FxUnitEngineFixedPass, RepeatedPassFollowsEachChangeFromItsBlock)
{
    struct Case
    {
        const char* name;
        std::function<void (FoldedAgainstRoad&)> change;
    };
    const auto setAll = [] (const char* control, float value) {
        return [control, value] (FoldedAgainstRoad& rig) {
            rig.forEachUnit ([&] (VuVOZIR2_FxUnitEng& unit) { unit.parameterChanged ("low_unit1_" + juce::String (control), value); });
        };
    };
    const Case cases[] = {
        { "mix moves", setAll ("slider", 0.3f) },
        { "switched off", setAll ("onoff", 0.0f) },
        { "effect loaded", setAll ("fxtype", 3.0f) },
        { "knob moves", setAll ("knob1", 0.9f) },
        { "mix slot assigned",
          [] (FoldedAgainstRoad& rig) {
              rig.modDeps.isContain ("low_unit1_modsrc51", 1.0f);
              rig.modDeps.isContain ("low_unit1_moddep51", 0.8f);
          } },
        { "knob slot assigned",
          [] (FoldedAgainstRoad& rig) {
              rig.modDeps.isContain ("low_unit1_modsrc11", 1.0f);
              rig.modDeps.isContain ("low_unit1_moddep11", 0.8f);
          } },
        { "host tempo", [] (FoldedAgainstRoad& rig) { rig.forEachUnit ([] (VuVOZIR2_FxUnitEng& unit) { unit.setHostTempo (90.0f); }); } },
        { "reset", [] (FoldedAgainstRoad& rig) { rig.forEachUnit ([] (VuVOZIR2_FxUnitEng& unit) { unit.reset(); }); } },
        { "prepared again", [] (FoldedAgainstRoad& rig) { rig.prepare(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FoldedAgainstRoad rig (3);
        juce::Random random (11);
        int mismatches = 0;

        // The fade-in after preparing and the mix's glide take 120 blocks of 32 samples.
        for (int b = 0; b < 300; ++b)
        {
            if (b == 250)
            {
                // By now every unit has repeated its pass for a hundred blocks.
                EXPECT_GT (rig.folded, 3 * 100);
                c.change (rig);
            }
            if (! rig.runNoise (random))
                ++mismatches;
        }

        // The change reaches the sound on both sides alike, and the rest of the run matches.
        for (int b = 0; b < 400; ++b)
            if (! rig.runNoise (random))
                ++mismatches;

        EXPECT_EQ (mismatches, 0);
    }
}

// The fixed passes of up to five units in series, at the mix's centre (where wet and dry gains
// are equal) and away from it, give the samples the units' own roads give: also for the
// largest finite values (whose sums overflow), infinities, NaN, zeros of both signs and
// denormals.
TEST (FxUnitEngineFixedPass, ExtremeSamplesComeOutAsTheUnitsRoadsGiveThem)
{
    const float extremes[] = { 3.0e38f,
                               -3.0e38f,
                               std::numeric_limits<float>::max(),
                               -std::numeric_limits<float>::max(),
                               1.7e38f,
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN(),
                               -std::numeric_limits<float>::quiet_NaN(),
                               0.0f,
                               -0.0f,
                               1.0e-40f,
                               -1.0e-45f,
                               std::numeric_limits<float>::min(),
                               1.0f,
                               -0.7f };
    constexpr int n = FoldedAgainstRoad::n;
    float left[n], right[n];
    for (int i = 0; i < n; ++i)
    {
        left[i] = extremes[(size_t) i % std::size (extremes)];
        right[i] = extremes[(size_t) (i + 5) % std::size (extremes)];
    }

    for (const auto mix : { 0.5f, 0.3f, 0.0f, 1.0f })
        for (int numUnits = 1; numUnits <= 5; ++numUnits)
        {
            SCOPED_TRACE ("mix " + std::to_string (mix) + ", " + std::to_string (numUnits) + " units");
            FoldedAgainstRoad rig (numUnits);
            rig.forEachUnit ([mix] (VuVOZIR2_FxUnitEng& unit) { unit.parameterChanged ("low_unit1_slider", mix); });
            juce::Random random (5);

            for (int b = 0; b < 250; ++b)
                rig.runNoise (random);

            const auto foldedBefore = rig.folded;
            EXPECT_TRUE (rig.run (left, right));
            EXPECT_EQ (rig.folded, foldedBefore + numUnits);
        }
}
