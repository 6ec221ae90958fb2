#include "engine/KwTailLength.h"
#include "engine/VuVOZIR2_MainEngine.h"
#include "fxnodes/KwFxType.h"
#include "fxnodes/NodeTestRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace
{
using kw::tail::UnitSettings;

using namespace kw::fxtype;

constexpr double rate = 48000.0;

UnitSettings unit (int type, float knob1, float knob2, float knob3, float knob4 = 0.5f)
{
    UnitSettings u;
    u.fxType = type;
    u.values = { knob1, knob2, knob3, knob4, 0.0f, 0.0f, 0.0f, 0.0f };
    u.sampleRate = rate;
    return u;
}

// Seconds from an impulse into the node of `u` until the energy of its output, window by
// window of 10 ms, stays 60 dB below its loudest window; rendered for `seconds`.
double measuredRingOut (const UnitSettings& u, double seconds)
{
    StereoSignal impulse { std::vector<float> ((size_t) (seconds * rate), 0.0f), {} };
    impulse.left[0] = 1.0f;
    impulse.right = impulse.left;
    const auto& k = u.values;
    const auto out = runSettled (u.fxType, rate, { k[0], k[1], k[2], k[3] }, { k[4], k[5], k[6], k[7] }, impulse);

    const auto window = (size_t) (0.01 * rate);
    std::vector<double> energy (out.left.size() / window + 1, 0.0);
    for (const auto* channel : { &out.left, &out.right })
        for (size_t i = 0; i < channel->size(); ++i)
            energy[i / window] += (double) (*channel)[i] * (*channel)[i];
    const auto loudest = *std::max_element (energy.begin(), energy.end());
    size_t windowsSounding = 0;
    for (size_t w = 0; w < energy.size(); ++w)
        if (energy[w] > 1.0e-6 * loudest)
            windowsSounding = w + 1;
    return (double) (windowsSounding * window) / rate;
}
} // namespace

// An impulse through the node itself, with its own loop, filters and saturator: what it still
// plays less than 60 dB below its loudest has ended within the tail the unit reports, and the
// report is not far beyond that. The loop filters take a little from every echo, so a delay
// rings somewhat shorter than its feedback alone says; the reverb's tank scales what goes round
// by its decay twice per branch where the tail counts it once, so the tail is about twice
// its ring.
TEST (KwTailLength, TailCoversTheMeasuredRingOutOfADelayAndTheReverb)
{
    struct Row
    {
        UnitSettings unit;
        double leastShare;
    };
    // The delays' knob 4 at 0.9 leaves the loop's low-pass nearly open, the reverb's damping (knob 3) at 0 is open.
    const Row rows[] = {
        { unit (simpleDelay, 0.3f, 0.5f, 0.5f, 0.9f), 0.75 },
        { unit (simpleDelay, 0.1f, 0.5f, 0.8f, 0.9f), 0.75 },
        { unit (pingPongDelay, 0.3f, 0.2f, 0.6f, 0.9f), 0.75 },
        { unit (multiTapDelay, 0.2f, 0.5f, 0.6f, 0.9f), 0.75 },
        { unit (multiTapDelay, 0.2f, 0.0f, 0.6f, 0.9f), 0.75 },
        { unit (reverb, 0.0f, 0.3f, 0.0f, 0.0f), 0.4 },
        { unit (reverb, 0.0f, 0.6f, 0.0f, 0.0f), 0.4 },
    };
    for (const auto& row : rows)
    {
        const auto reported = kw::tail::unitSeconds (row.unit);
        const auto measured = measuredRingOut (row.unit, reported * 1.3 + 0.2);
        SCOPED_TRACE (testing::Message() << "type " << row.unit.fxType << ", knob 3 " << row.unit.values[2]
                                         << ": reported " << reported << " s, measured " << measured << " s");
        EXPECT_LE (measured, reported);
        EXPECT_GE (measured, row.leastShare * reported);
    }
}

TEST (KwTailLength, LongerTimesAndMoreFeedbackNeverShortenTheTailAndAllStayWithinTheCap)
{
    for (const int type : { simpleDelay, pingPongDelay, reverseDelay, multiTapDelay, reverb })
    {
        double previous = 0.0;
        for (float knob = 0.0f; knob <= 1.0f; knob += 0.05f)
        {
            // Knob 2 lengthens the other delays' second time; the multi-tap's narrows its taps.
            const auto second = type == multiTapDelay ? 0.0f : knob;
            const auto seconds = kw::tail::unitSeconds (unit (type, 1.0f, second, knob));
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
    // The changes begin once the asking has: on a busy machine the changer ran all of them before
    // the asking thread first looked, and nothing was asked while they came.
    std::atomic<bool> asking { false }, done { false };
    std::thread changer ([&]
    {
        while (! asking.load())
            std::this_thread::yield();
        for (int i = 0; i < 2000; ++i)
        {
            engine.parameterChanged ("low_unit1_fxtype", (float) (i % 23));
            engine.parameterChanged ("low_unit1_knob3", (float) (i % 7) / 6.0f);
            engine.parameterChanged ("master_fx_onoff", (float) (i % 2));
        }
        done = true;
    });
    int answers = 0;
    asking.store (true);
    do
    {
        const auto seconds = engine.getTailLengthSeconds();
        EXPECT_GE (seconds, kw::tail::settleSeconds);
        EXPECT_LE (seconds, kw::tail::maxSeconds);
        ++answers;
    } while (! done.load());
    changer.join();
    EXPECT_GT (answers, 0);
}
