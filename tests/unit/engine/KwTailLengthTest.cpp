#include "engine/KwTailLength.h"
#include "engine/VuVOZIR2_MainEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
using kw::tail::UnitSettings;

constexpr int simpleDelay = 1, pingPongDelay = 2, reverseDelay = 3, multiTapDelay = 4, reverb = 22;

UnitSettings unit (int type, float knob1, float knob2, float knob3, float knob4 = 0.5f)
{
    UnitSettings u;
    u.fxType = type;
    u.values = { knob1, knob2, knob3, knob4, 0.0f, 0.0f, 0.0f, 0.0f };
    u.sampleRate = 48000.0;
    return u;
}
} // namespace

// The echo of a delay heard last before the tail ends is 60 dB down: with loop time t and
// feedback gain g, the tail T leaves at most g^((T - t) / t) <= 1/1000 of the first echo.
TEST (KwTailLength, DelayTailsLastUntilTheEchoesAreSixtyDecibelsDown)
{
    struct Row
    {
        int type;
        float time, feedback;
        double gain, loop;
    };
    const Row rows[] = {
        { simpleDelay, 1.0f, 0.5f, 1.08 * std::pow (0.5, 0.8), 1.0 },
        { simpleDelay, 1.0f, 0.2f, 1.08 * std::pow (0.2, 0.8), 1.0 },
        { pingPongDelay, 1.0f, 0.5f, 1.08 * std::pow (0.5, 0.8), 1.0 },
        { multiTapDelay, 1.0f, 0.5f, 0.97 * std::pow (0.5, 0.9) + 0.08, 1.0 },
    };
    for (const auto& r : rows)
    {
        auto u = unit (r.type, r.time, r.type == pingPongDelay ? r.time : 0.5f, r.feedback);
        const auto seconds = kw::tail::unitSeconds (u);
        EXPECT_LE (std::pow (r.gain, std::floor ((seconds - r.loop) / r.loop)), 1.0e-3 * 1.0001) << r.type;
        // Not far beyond: one more pass would already be below.
        EXPECT_GT (std::pow (r.gain, std::floor ((seconds - r.loop) / r.loop) - 2.0), 1.0e-3) << r.type;
    }
}

TEST (KwTailLength, LongerTimesAndMoreFeedbackNeverShortenTheTailAndAllStayWithinTheCap)
{
    for (const int type : { simpleDelay, pingPongDelay, reverseDelay, multiTapDelay, reverb })
    {
        double previous = 0.0;
        for (float knob = 0.0f; knob <= 1.0f; knob += 0.05f)
        {
            const auto seconds = kw::tail::unitSeconds (unit (type, 1.0f, knob, knob));
            EXPECT_GE (seconds, previous) << type << " at " << knob;
            EXPECT_LE (seconds, kw::tail::maxSeconds);
            previous = seconds;
        }
        EXPECT_GT (kw::tail::unitSeconds (unit (type, 1.0f, 1.0f, 0.5f)),
                   kw::tail::unitSeconds (unit (type, 0.2f, 1.0f, 0.5f)) - 1.0e-9)
            << type;
    }
}

TEST (KwTailLength, FeedbackThatNoLongerDecaysOrIsModulatedGivesTheWholeCap)
{
    EXPECT_EQ (kw::tail::unitSeconds (unit (simpleDelay, 1.0f, 0.5f, 1.0f)), kw::tail::maxSeconds);
    EXPECT_EQ (kw::tail::unitSeconds (unit (reverb, 0.5f, 1.0f, 0.5f)), kw::tail::maxSeconds);

    auto modulated = unit (simpleDelay, 0.1f, 0.5f, 0.1f);
    const auto still = kw::tail::unitSeconds (modulated);
    modulated.knobModulated[2] = true;
    EXPECT_EQ (kw::tail::unitSeconds (modulated), kw::tail::maxSeconds);
    EXPECT_LT (still, 1.0);
}

TEST (KwTailLength, EveryTypeAnswersAndThePluginNeverSaysZero)
{
    EXPECT_EQ (kw::tail::unitSeconds (unit (0, 1.0f, 1.0f, 1.0f)), 0.0);
    for (int type = 1; type < 23; ++type)
    {
        const auto seconds = kw::tail::unitSeconds (unit (type, 0.5f, 0.5f, 0.5f));
        EXPECT_GT (seconds, 0.0) << type;
        EXPECT_LE (seconds, kw::tail::maxSeconds) << type;
    }
    EXPECT_EQ (kw::tail::pluginSeconds (0.0), kw::tail::settleSeconds);
    EXPECT_EQ (kw::tail::pluginSeconds (std::nan ("")), kw::tail::maxSeconds);
    EXPECT_EQ (kw::tail::pluginSeconds (100.0), kw::tail::maxSeconds);
}

// The engine answers from what its units run now: a type change, a knob and the on switch.
TEST (KwTailLength, EngineFollowsItsUnits)
{
    VuVOZIR2_MainEngine engine;
    EXPECT_EQ (engine.getTailLengthSeconds(), kw::tail::settleSeconds);

    engine.parameterChanged ("mid_unit3_fxtype", (float) simpleDelay);
    engine.parameterChanged ("mid_unit3_knob1", 1.0f);
    engine.parameterChanged ("mid_unit3_knob3", 0.5f);
    EXPECT_GT (engine.getTailLengthSeconds(), 10.0);

    engine.parameterChanged ("mid_unit3_onoff", 0.0f);
    EXPECT_EQ (engine.getTailLengthSeconds(), kw::tail::settleSeconds);
}

// The host asks on a thread of its own while parameters change on others: every answer is in
// range (and under the thread sanitizer, no read races a write).
TEST (KwTailLength, EngineAnswersAnyThreadWhileParametersChange)
{
    VuVOZIR2_MainEngine engine;
    std::atomic<bool> done { false };
    std::thread changer ([&]
    {
        for (int i = 0; i < 2000; ++i)
        {
            engine.parameterChanged ("low_unit1_fxtype", (float) (i % 23));
            engine.parameterChanged ("low_unit1_knob3", (float) (i % 7) / 6.0f);
            engine.parameterChanged ("master_fx_onoff", (float) (i % 2));
        }
        done = true;
    });
    int answers = 0;
    while (! done.load())
    {
        const auto seconds = engine.getTailLengthSeconds();
        EXPECT_GE (seconds, kw::tail::settleSeconds);
        EXPECT_LE (seconds, kw::tail::maxSeconds);
        ++answers;
    }
    changer.join();
    EXPECT_GT (answers, 0);
}
