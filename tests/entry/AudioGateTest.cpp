#include "entry/KwAudioGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace
{
using kwvst2::AudioGate;

// A stand-in for the framework: its process call can be held inside until released, and its
// dispatcher notes whether a process call was inside while it ran.
struct Framework
{
    std::atomic<int> processCalls { 0 };
    std::atomic<int> dispatches { 0 };
    std::atomic<bool> processInside { false };
    std::atomic<bool> holdNextProcess { false };
    std::atomic<bool> release { false };
    std::atomic<bool> dispatchedWhileInside { false };
    // The last dispatcher call: its opcode and value, its thread, and how many process calls
    // had come before it.
    std::atomic<int> lastOpcode { -1 };
    std::atomic<Vst2::VstIntPtr> lastValue { -1 };
    std::atomic<std::thread::id> lastThread {};
    std::atomic<int> processCallsBeforeLast { 0 };
};

Framework* framework = nullptr;

void process (Vst2::AEffect*, float**, float**, int)
{
    framework->processCalls.fetch_add (1);
    if (framework->holdNextProcess.exchange (false))
    {
        framework->processInside.store (true);
        while (! framework->release.load())
            std::this_thread::yield();
        framework->processInside.store (false);
    }
}

Vst2::VstIntPtr dispatcher (Vst2::AEffect*, int opcode, int, Vst2::VstIntPtr value, void*, float)
{
    framework->lastOpcode.store (opcode);
    framework->lastValue.store (value);
    framework->lastThread.store (std::this_thread::get_id());
    framework->processCallsBeforeLast.store (framework->processCalls.load());
    framework->dispatches.fetch_add (1);
    if (framework->processInside.load())
        framework->dispatchedWhileInside.store (true);
    return 1;
}

class AudioGateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        framework = &fake;
        effect.numOutputs = numOutputs;
        gate.reset();
    }

    using Outputs = std::vector<float>[3];

    // One block into outputs filled with NaN; true when the framework's process call ran.
    bool processBlock (int numSamples) { return processBlock (numSamples, out); }

    // A process call on its own thread, held inside the framework until `fake.release` is set.
    std::thread holdAProcessCallInside()
    {
        fake.holdNextProcess.store (true);
        std::thread inside ([this] {
            Outputs own;
            processBlock (32, own);
        });
        while (! fake.processInside.load())
            std::this_thread::yield();
        return inside;
    }

    bool processBlock (int numSamples, Outputs& into)
    {
        for (auto& channel : into)
            channel.assign (64, std::numeric_limits<float>::quiet_NaN());
        float* outputs[numOutputs] = { into[0].data(), into[1].data(), into[2].data() };
        float* inputs[1] = { into[0].data() };
        const int before = fake.processCalls.load();
        gate.process (process, &effect, inputs, outputs, numSamples, dispatcher);
        return fake.processCalls.load() != before;
    }

    Vst2::VstIntPtr dispatch (int opcode, Vst2::VstIntPtr value = 0)
    {
        return gate.dispatch (dispatcher, &effect, opcode, 0, value, nullptr, 0.0f);
    }

    static constexpr int numOutputs = 3;
    Framework fake;
    Vst2::AEffect effect {};
    AudioGate gate;
    Outputs out;
};

TEST_F (AudioGateTest, ProcessesOnlyWhileSwitchedOnAndSilencesEveryOutputOtherwise)
{
    struct Step
    {
        const char* name;
        int opcode; // -1: none
        Vst2::VstIntPtr value;
        bool processed;
    };
    const Step steps[] = {
        { "new instance", -1, 0, true },
        { "switched off", Vst2::effMainsChanged, 0, false },
        { "rate changed while off", Vst2::effSetSampleRate, 0, false },
        { "switched on", Vst2::effMainsChanged, 1, true },
        { "block size changed while on", Vst2::effSetBlockSize, 64, true },
        { "an ordinary call", Vst2::effGetTailSize, 0, true },
    };
    for (const auto& step : steps)
    {
        if (step.opcode >= 0)
        {
            EXPECT_EQ (dispatch (step.opcode, step.value), 1) << step.name;
        }
        EXPECT_EQ (processBlock (37), step.processed) << step.name;
        if (step.processed)
            continue;
        for (int channel = 0; channel < numOutputs; ++channel)
        {
            for (int i = 0; i < 37; ++i)
                ASSERT_EQ (out[channel][(size_t) i], 0.0f) << step.name << " channel " << channel << " sample " << i;
            EXPECT_TRUE (std::isnan (out[channel][37])) << step.name << ": written past the block";
        }
    }
}

TEST_F (AudioGateTest, ReprepareWaitsForTheCallInsideWhileNewCallsGetSilenceAtOnce)
{
    std::thread inside = holdAProcessCallInside();

    std::atomic<bool> reprepared { false };
    std::thread host ([&] {
        dispatch (Vst2::effMainsChanged, 1);
        reprepared.store (true);
    });
    // Another process call while the re-prepare waits: it must not wait for anything. It goes
    // through until the gate is closed, then gets silence, with the first call still inside.
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    bool silenced = false;
    while (! silenced && std::chrono::steady_clock::now() < giveUpAt)
        silenced = ! processBlock (32);
    EXPECT_TRUE (silenced);
    EXPECT_FALSE (reprepared.load());
    EXPECT_TRUE (fake.processInside.load());

    fake.release.store (true);
    inside.join();
    host.join();
    EXPECT_TRUE (reprepared.load());
    EXPECT_EQ (fake.dispatches.load(), 1);
    EXPECT_FALSE (fake.dispatchedWhileInside.load());
    EXPECT_TRUE (processBlock (32));
}

TEST_F (AudioGateTest, ReprepareIsRefusedWhenTheCallInsideNeverLeaves)
{
    std::thread inside = holdAProcessCallInside();

    EXPECT_EQ (dispatch (Vst2::effMainsChanged, 0), 0);
    EXPECT_EQ (fake.dispatches.load(), 0);

    fake.release.store (true);
    inside.join();
    // Refused, so still switched on, and the gate open again.
    EXPECT_TRUE (processBlock (32));
}
} // namespace

namespace
{
TEST_F (AudioGateTest, HostBypassReachesTheFrameworkOnTheAudioThreadBeforeItsNextBlock)
{
    // Switched from a host thread while a block is inside: answered at once, and nothing of the
    // framework's is touched under the block.
    std::thread inside = holdAProcessCallInside();
    EXPECT_EQ (dispatch (Vst2::effSetBypass, 1), 1);
    EXPECT_EQ (fake.dispatches.load(), 0);
    fake.release.store (true);
    inside.join();

    struct Switch
    {
        const char* name;
        Vst2::VstIntPtr value; // -1: nothing switched in this step
        int dispatchesBefore, dispatchesAfter;
    };
    const Switch switches[] = {
        { "bypassed while a block was inside", -1, 0, 1 },
        { "nothing switched since", -1, 1, 1 },
        { "bypass ended between blocks", 0, 1, 2 },
        { "bypassed again between blocks", 5, 2, 3 },
    };
    Vst2::VstIntPtr expectedValue = 1;
    for (const auto& step : switches)
    {
        if (step.value >= 0)
        {
            EXPECT_EQ (dispatch (Vst2::effSetBypass, step.value), 1) << step.name;
            expectedValue = step.value != 0 ? 1 : 0;
        }
        EXPECT_EQ (fake.dispatches.load(), step.dispatchesBefore) << step.name;

        // The audio thread's next block hands it to the framework's dispatcher first.
        std::thread::id audioThread;
        const int callsBefore = fake.processCalls.load();
        std::thread audio ([&] {
            audioThread = std::this_thread::get_id();
            Outputs own;
            processBlock (32, own);
        });
        audio.join();
        EXPECT_EQ (fake.dispatches.load(), step.dispatchesAfter) << step.name;
        EXPECT_EQ (fake.lastOpcode.load(), Vst2::effSetBypass) << step.name;
        EXPECT_EQ (fake.lastValue.load(), expectedValue) << step.name;
        if (step.dispatchesAfter > step.dispatchesBefore)
        {
            EXPECT_EQ (fake.lastThread.load(), audioThread) << step.name;
            EXPECT_EQ (fake.processCallsBeforeLast.load(), callsBefore) << step.name;
        }
    }
}
} // namespace
