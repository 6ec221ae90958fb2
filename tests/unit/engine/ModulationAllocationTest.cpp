/*
 * Checks that two LFOs, an envelope follower and the macro engine render 400 blocks inside
 * ScopedAudioThreadAllocationCheck without allocating or freeing anything. Their data records are
 * set so that every optional stage runs. Every 50 blocks the settings switch between two sets, so
 * glides, filter changes and tempo changes restart inside the checked region.
 */
#include "engine/KwMod2_EnvEngine.h"
#include "engine/KwMod2_LfoEngine.h"
#include "engine/KwMod2_MacroEngine.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

// Every modulation source renders its blocks without allocating or freeing, with every optional
// stage at work: synced LFOs with jitter glides, smoothing and sample-and-hold, followers on
// the side-chain with gliding filters and delay, gliding macros.
TEST (ModulationAllocation, RenderingNeitherAllocatesNorFrees)
{
    constexpr int blockSize = 256;
    const juce::dsp::ProcessSpec format { 48000.0, (juce::uint32) blockSize, 2 };

    std::array<LfoData, 2> lfoData;
    // Each engine reads its own data record, identified by its index.
    KwMod2_LfoEngine lfoA (lfoData[0], 0), lfoB (lfoData[1], 1);
    lfoData[0].wave = (int) LfoWaveIndex::Rnd;
    lfoData[0].sync = true;
    lfoData[0].jit = 0.7f;
    lfoData[0].smth = 0.4f;
    lfoData[1].sat = true;
    lfoData[1].inv = true;
    lfoData[1].squ = true;
    lfoData[1].wid = 0.3f;
    lfoData[1].offst = 0.2f;

    EnvData envData;
    KwMod2_EnvEngine follower (envData, 0);
    envData.sc = true;
    envData.delay = 0.3f;
    envData.smth = 0.5f;

    KwMod2_MacroEngine::MacroValues macroValues {};
    KwMod2_MacroEngine macros (&macroValues);

    // Prepare runs outside the checked scope, where allocation is allowed.
    for (KwMod2_EngineBase* engine : std::initializer_list<KwMod2_EngineBase*> { &lfoA, &lfoB, &follower, &macros })
        engine->prepare (format);

    // One buffer holds six modulation channels: the LFO at channel 0, the follower at 1 and the
    // macros at 2 to 5. The main input is stereo at 0.3, and the side-chain is mono at 0.5.
    std::vector<float> modSignals (6 * blockSize), main (2 * blockSize, 0.3f), side (blockSize, 0.5f);
    float* lfoChannel[] = { modSignals.data() };
    float* envChannel[] = { modSignals.data() + blockSize };
    float* macroChannels[] = { modSignals.data() + 2 * blockSize, modSignals.data() + 3 * blockSize,
                               modSignals.data() + 4 * blockSize, modSignals.data() + 5 * blockSize };
    float* mainChannels[] = { main.data(), main.data() + blockSize };
    float* sideChannel[] = { side.data() };

    juce::dsp::AudioBlock<float> lfoBlock (lfoChannel, 1, blockSize), envBlock (envChannel, 1, blockSize);
    juce::dsp::AudioBlock<float> macroBlock (macroChannels, 4, blockSize);
    juce::dsp::AudioBlock<float> mainBlock (mainChannels, 2, blockSize), sideBlock (sideChannel, 1, blockSize);

    std::size_t allocations = 0, frees = 0;

    {
        ScopedAudioThreadAllocationCheck check;

        for (int block = 0; block < 400; ++block)
        {
            // Blocks 0, 100, 200 and 300 take the first set of settings, and blocks 50, 150, 250
            // and 350 take the second.
            if (block % 50 == 0)
            {
                lfoData[0].jit = block % 100 == 0 ? 0.9f : 0.2f;
                envData.hp = block % 100 == 0 ? 0.8f : 0.1f;
                envData.lp = block % 100 == 0 ? 0.2f : 0.9f;
                envData.gain = block % 100 == 0 ? 0.5f : 0.0f;
                macroValues[0] = block % 100 == 0 ? 1.0f : 0.0f;
                lfoA.setBpm (block % 100 == 0 ? 90.0f : 140.0f);
            }

            const auto ppq = (float) block * 0.01f;
            lfoA.processBlock (lfoBlock, ppq, true, blockSize);
            // Both LFOs write the same channel; only the allocation counts are checked here, not
            // the signal.
            lfoB.processBlock (lfoBlock, ppq, true, blockSize);
            follower.processBlock (envBlock, mainBlock, sideBlock, ppq, true, blockSize);
            macros.processBlock (macroBlock, ppq, true, blockSize);
        }

        // The counts are read while the check is still alive, before its scope closes.
        allocations = check.getAllocationCount();
        frees = check.getDeallocationCount();
    }

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (frees, 0u);
}
