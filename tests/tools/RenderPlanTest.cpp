// The command-line host's render options, read into the plan a render follows.
#include "RenderPlan.h"

#include <gtest/gtest.h>

namespace
{
using orvikhost::BlockPart;

// Splits on spaces, keeping quoted runs whole, trims, drops empty tokens, and then unquotes each
// one. Empty tokens are dropped before the unquoting, so a quoted empty argument survives as an
// empty string, and the --automation-params case further down relies on that. When the caller asks
// for no error, the message goes to a throw-away string.
std::optional<orvikhost::RenderPlan> planOf (const juce::String& commandLine, juce::String* error = nullptr)
{
    orvikhost::Options options;
    options.args = juce::StringArray::fromTokens (commandLine, " ", "\"");
    options.args.trim();
    options.args.removeEmptyStrings (false);
    for (auto& arg : options.args)
        arg = arg.unquoted();
    juce::String ignored;
    return orvikhost::makeRenderPlan (options, error != nullptr ? *error : ignored);
}
} // namespace

TEST (RenderPlan, ARenderWithoutOptionsPlaysTwoSecondsOfTheDemoInBlocksOf512)
{
    const auto plan = planOf ("render X.so");
    ASSERT_TRUE (plan.has_value());
    EXPECT_TRUE (plan->playsAudio);
    EXPECT_EQ (plan->rate, 48000.0);
    EXPECT_EQ (plan->signal, "demo");
    EXPECT_EQ (plan->seconds, 2.0);
    EXPECT_EQ (plan->blockParts, (std::vector<BlockPart> { { 512, 512 } }));
    EXPECT_TRUE (plan->playing);
    EXPECT_FALSE (plan->bursts.has_value());
    EXPECT_EQ (plan->randomAutomationEvery, 0);
    EXPECT_FALSE (plan->json);

    // A state-only command still yields a plan, but that plan plays no audio.
    EXPECT_FALSE (planOf ("state X.so --state-in a.fxb --state-out b.fxb")->playsAudio);
}

TEST (RenderPlan, BlockOptionsGiveThePartsInOrderTheListFirst)
{
    // Each part is a minimum and maximum block size, and a fixed size n gives {n, n}. The rows
    // expect a zero block to be raised to 1 and a random range whose maximum is below its minimum
    // to collapse to its minimum. They also expect --block-list to replace both --block and
    // --block-random, wherever it stands. largest is the highest maximum over all parts.
    const struct
    {
        const char* options;
        std::vector<BlockPart> parts;
        int largest;
    } rows[] = {
        { "--block 64", { { 64, 64 } }, 64 },
        { "--block 0", { { 1, 1 } }, 1 },
        { "--block-random 1:4096", { { 1, 4096 } }, 4096 },
        { "--block-random 16:8", { { 16, 16 } }, 16 },
        { "--block 32 --block-list 1,64,4096,1:8192", { { 1, 1 }, { 64, 64 }, { 4096, 4096 }, { 1, 8192 } }, 8192 },
        { "--block-random 1:4 --block-list 256", { { 256, 256 } }, 256 },
    };
    for (const auto& row : rows)
    {
        const auto plan = planOf (juce::String ("render X.so ") + row.options);
        ASSERT_TRUE (plan.has_value()) << row.options;
        EXPECT_EQ (plan->blockParts, row.parts) << row.options;
        EXPECT_EQ (plan->largestBlock(), row.largest) << row.options;
    }
    EXPECT_TRUE (planOf ("render X.so --block-list 64,512 --prepare-each-part")->prepareEachPart);
}

TEST (RenderPlan, AutomationComesInTimeOrderAndRandomAutomationAmongTheListedParameters)
{
    // The points are given out of time order, at 1.5, 0.5 and 1.5 seconds, and a parameter may be
    // named or given by index.
    const auto plan = planOf ("render X.so --automate Mix=0.25@1.5 --automate 3=1@0.5 --automate 7=0@1.5 "
                              "--random-automation 256 --automation-count 0 --automation-params 3,10-12,600");
    ASSERT_TRUE (plan.has_value());
    ASSERT_EQ (plan->automation.size(), 3u);
    EXPECT_EQ (plan->automation[0].parameter, "3");
    EXPECT_EQ (plan->automation[0].value, 1.0f);
    EXPECT_EQ (plan->automation[0].seconds, 0.5);
    // Points at the same time keep the order they were given in.
    EXPECT_EQ (plan->automation[1].parameter, "Mix");
    EXPECT_EQ (plan->automation[1].value, 0.25f);
    EXPECT_EQ (plan->automation[2].parameter, "7");

    EXPECT_EQ (plan->randomAutomationEvery, 256);
    // An automation count of 0 is expected to come back as 1.
    EXPECT_EQ (plan->randomAutomationCount, 1);
    // The list 3,10-12,600 has its ranges expanded and keeps only indices below the parameter
    // count. With 12 parameters, 12 and 600 fall away, leaving 3, 10 and 11. With 613 parameters,
    // all five remain.
    EXPECT_EQ (plan->automationIndices (12), (std::vector<int> { 3, 10, 11 }));
    EXPECT_EQ (plan->automationIndices (613), (std::vector<int> { 3, 10, 11, 12, 600 }));

    juce::String error;
    // The quoted empty list reaches the plan as an empty string and is refused with this exact
    // message.
    EXPECT_FALSE (planOf ("render X.so --automation-params \"\"", &error).has_value());
    EXPECT_EQ (error, "no parameters in --automation-params");
}

TEST (RenderPlan, InputTransportStatesAndOutputsAreTakenAsGiven)
{
    // Every option at once, some repeated: --state-in and --set collect each occurrence in order,
    // --stopped clears playing, and --param-thread leaves messageThreadParams unset.
    const auto plan = planOf ("render X.so --signal sine --freq 220 --seconds 0.5 --bursts 0.1:0.3 --sidechain noise "
                              "--rate 96000 --seed 7 --bpm 90 --stopped --pace 1 --host-bypass --set 9=1 --set Mix=0.5 "
                              "--state-in a.fxb --state-in b.fxb --state-during c.fxb --state-threads 2 --param-thread "
                              "--out o.f32 --dry-out d.wav --state-out s.fxb --timing --json");
    ASSERT_TRUE (plan.has_value());
    EXPECT_EQ (plan->signal, "sine");
    EXPECT_EQ (plan->frequency, 220.0);
    EXPECT_EQ (plan->seconds, 0.5);
    ASSERT_TRUE (plan->bursts.has_value());
    EXPECT_EQ (plan->bursts->first, 0.1);
    EXPECT_EQ (plan->bursts->second, 0.3);
    EXPECT_EQ (plan->sidechain, "noise");
    EXPECT_EQ (plan->rate, 96000.0);
    EXPECT_EQ (plan->seed, 7u);
    EXPECT_EQ (plan->bpm, 90.0);
    EXPECT_FALSE (plan->playing);
    EXPECT_EQ (plan->pace, 1.0);
    EXPECT_TRUE (plan->hostBypass);
    EXPECT_EQ (plan->settings, juce::StringArray ("9=1", "Mix=0.5"));
    EXPECT_EQ (plan->statesIn, juce::StringArray ("a.fxb", "b.fxb"));
    EXPECT_EQ (plan->statesDuring, juce::StringArray ("c.fxb"));
    EXPECT_EQ (plan->stateThreads, 2);
    EXPECT_TRUE (plan->paramThread);
    EXPECT_FALSE (plan->messageThreadParams);
    EXPECT_EQ (plan->out, "o.f32");
    EXPECT_EQ (plan->dryOut, "d.wav");
    EXPECT_EQ (plan->stateOut, "s.fxb");
    EXPECT_TRUE (plan->timing);
    EXPECT_TRUE (plan->json);
}
