// Properties every effect node keeps, checked through the node factory at the common sample
// rates, and those that hold only for the nodes without running phases, with what the others
// keep instead. A node joins by adding its row to nodeCases.

#include "NodeTestRig.h"
#include "fxnodes/KwFxType.h"
#include "SignalTools.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace
{
struct NodeCase
{
    int fxType;
    const char* name;
    // The knob positions a unit panel gives the type when it is picked.
    std::array<float, 4> defaultKnobs;
    // Longest tail, in seconds of silence, that the defaults leave after a burst.
    double maxTailSeconds;
    // A setting far from where each of the node's ramps and glides starts: gliding there from
    // the start would be heard.
    std::array<float, 4> farKnobs;
    // Nothing runs in the node but what its knobs set (no LFO, oscillator, hold or window
    // phase), so once the fades of its first milliseconds are over it plays as if it had stood
    // at its setting for long.
    bool holdsNoPhase;
};

const NodeCase nodeCases[] = {
    { 0, "None", { 0.0f, 0.0f, 0.0f, 0.0f }, 0.0, { 0.0f, 0.0f, 0.0f, 0.0f }, true },
    { 1, "SimpleDelay", { 0.5f, 0.5f, 0.5f, 1.0f }, 60.0, { 0.1f, 0.2f, 0.9f, 0.2f }, true },
    { 2, "PingPongDelay", { 0.5f, 0.5f, 0.5f, 1.0f }, 60.0, { 0.1f, 0.2f, 0.9f, 0.2f }, true },
    { 3, "RevDelay", { 0.5f, 0.5f, 0.5f, 1.0f }, 60.0, { 0.1f, 0.2f, 0.9f, 0.2f }, false },
    { 4, "MTapDelay", { 0.5f, 0.5f, 0.5f, 1.0f }, 60.0, { 0.1f, 0.9f, 0.9f, 0.2f }, true },
    { 5, "Haas", { 0.0f, 0.0f, 0.0f, 0.0f }, 0.1, { 0.8f, 0.2f, 0.9f, 0.0f }, true },
    { 6, "SVF", { 0.0f, 1.0f, 0.0f, 0.0f }, 0.5, { 0.9f, 0.2f, 0.9f, 0.0f }, true },
    { 7, "HpLp", { 0.0f, 1.0f, 0.0f, 0.0f }, 0.5, { 0.3f, 0.6f, 0.9f, 0.0f }, true },
    { 8, "Formant2", { 0.0f, 0.0f, 0.0f, 0.0f }, 0.5, { 0.9f, 1.0f, 0.5f, 0.9f }, true },
    { 9, "Comb", { 0.5f, 0.5f, 0.5f, 0.5f }, 30.0, { 0.9f, 0.8f, 0.95f, 0.1f }, true },
    { 10, "Chorus", { 0.5f, 0.5f, 0.0f, 1.0f }, 3.0, { 0.9f, 0.9f, 0.3f, 0.4f }, false },
    { 11, "Flanger", { 0.5f, 0.5f, 0.5f, 0.5f }, 3.0, { 0.9f, 0.9f, 0.9f, 0.1f }, false },
    { 12, "Phaser", { 0.5f, 0.5f, 0.5f, 0.5f }, 3.0, { 0.9f, 0.9f, 0.9f, 0.1f }, false },
    { 13, "TrePan", { 0.5f, 0.0f, 0.0f, 1.0f }, 0.5, { 0.9f, 0.9f, 0.3f, 0.4f }, false },
    { 14, "PitchShifter", { 0.5f, 0.5f, 0.0f, 0.0f }, 0.2, { 0.9f, 0.2f, 0.9f, 0.0f }, false },
    { 15, "FreqShifter", { 0.5f, 0.0f, 0.0f, 0.0f }, 0.5, { 0.9f, 0.1f, 0.9f, 0.0f }, false },
    { 16, "Lofi", { 1.0f, 1.0f, 0.0f, 1.0f }, 0.5, { 0.3f, 0.1f, 0.2f, 0.8f }, false },
    { 17, "Overdrive", { 0.0f, 0.0f, 1.0f, 1.0f }, 0.5, { 0.9f, 0.2f, 0.8f, 0.9f }, true },
    { 18, "Clipper", { 0.0f, 0.0f, 1.0f, 1.0f }, 0.5, { 0.9f, 0.2f, 0.8f, 0.9f }, true },
    { 19, "Compressor", { 1.0f, 0.5f, 0.5f, 0.0f }, 0.1, { 0.2f, 0.9f, 0.1f, 0.9f }, true },
    { 20, "Gate", { 0.0f, 0.5f, 0.5f, 0.0f }, 0.1, { 0.6f, 0.9f, 0.1f, 0.9f }, true },
    { 21, "EnvShaper", { 0.5f, 0.5f, 0.0f, 0.0f }, 0.1, { 1.0f, 0.0f, 0.9f, 0.0f }, true },
    { 22, "Reverb", { 0.0f, 0.5f, 0.5f, 0.0f }, 10.0, { 0.9f, 0.9f, 0.1f, 0.9f }, false },
};

// The rows whose holdsNoPhase is as given.
std::vector<NodeCase> casesWhere (bool holdsNoPhase)
{
    std::vector<NodeCase> cases;

    for (const auto& c : nodeCases)
        if (c.holdsNoPhase == holdsNoPhase)
            cases.push_back (c);

    return cases;
}

const double sampleRates[] = { 44100.0, 48000.0, 192000.0 };
constexpr int maxBlockSize = 512;

using NodeParam = std::tuple<NodeCase, double>;

class NodeProperties : public testing::TestWithParam<NodeParam>
{
protected:
    const NodeCase& nodeCase() const { return std::get<0> (GetParam()); }
    double sampleRate() const { return std::get<1> (GetParam()); }

    std::unique_ptr<NodeTestRig> makeRig() const
    {
        return std::make_unique<NodeTestRig> (nodeCase().fxType, sampleRate(), maxBlockSize);
    }

    static constexpr int largeBlock = 4096;
    static constexpr size_t numWindows = 8;

    size_t window() const { return (size_t) (0.05 * sampleRate()); }

    // A quiet tone with a decaying noise hit at the start of every window, so that level,
    // transients and the tails of delays and filters all count, through a node at its far
    // knobs in blocks of blockSize, after it has stood at them over silence for standSeconds,
    // and, for playedSeconds, played noise of playedLevel (loud unless said) and been reset.
    StereoSignal renderAtFarKnobs (int blockSize, double standSeconds, double playedSeconds = 0.0,
                                   float playedLevel = 1.5f) const
    {
        const juce::ScopedNoDenormals noDenormals;
        const auto fs = sampleRate();
        StereoSignal signal { signaltools::sine (numWindows * window(), 220.0, fs, 0.1f), {} };
        std::mt19937 rng (6);
        std::uniform_real_distribution<float> noise (-0.6f, 0.6f);

        for (size_t i = 0; i < signal.left.size(); ++i)
            signal.left[i] += noise (rng) * std::exp (-(float) (i % window()) / (0.015f * (float) fs));

        signal.right = signal.left;

        NodeTestRig rig (nodeCase().fxType, fs, largeBlock);
        rig.setKnobs (nodeCase().farKnobs);

        if (standSeconds > 0.0)
            rig.settle (standSeconds);

        if (playedSeconds > 0.0)
        {
            std::vector<float> left ((size_t) (playedSeconds * fs)), right (left.size());
            for (size_t i = 0; i < left.size(); ++i)
            {
                left[i] = playedLevel * noise (rng);
                right[i] = playedLevel * noise (rng);
            }
            rig.run (left, right, blockSize);
            // As the road starts it clean: reset, and its next block starts at its settings.
            rig.node->reset();
            rig.node->firstBlock = true;
        }

        rig.run (signal.left, signal.right, blockSize);
        return signal;
    }

    // Energy of the difference between two renders over [from, to), in dB below the first's;
    // -120 where they agree exactly or both are silent.
    static double differenceDb (const StereoSignal& a, const StereoSignal& b, size_t from, size_t to)
    {
        double difference = 0.0, energy = 0.0;

        for (size_t i = from; i < to; ++i)
        {
            const double dl = a.left[i] - b.left[i], dr = a.right[i] - b.right[i];
            difference += dl * dl + dr * dr;
            energy += (double) a.left[i] * a.left[i] + (double) a.right[i] * a.right[i];
        }

        return difference > 0.0 ? 10.0 * std::log10 (difference / juce::jmax (energy, 1.0e-12)) : -120.0;
    }

    // Knobs, switches and modulation drawn anew, with the ends of every range among the draws.
    static void randomiseControls (NodeTestRig& rig, std::mt19937& rng)
    {
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        std::uniform_int_distribution<int> pick (0, 5);

        auto knobValue = [&]
        {
            switch (pick (rng))
            {
                case 0: return 0.0f;
                case 1: return 1.0f;
                case 2: return 0.5f;
                default: return unit (rng);
            }
        };

        rig.setKnobs ({ knobValue(), knobValue(), knobValue(), knobValue() });
        rig.setButtons ({ (float) (pick (rng) & 1), (float) (pick (rng) & 1), (float) (pick (rng) & 1), (float) (pick (rng) & 1) });

        for (int k = 0; k < 4; ++k)
        {
            switch (pick (rng))
            {
                case 0: rig.setModulation (k, nullptr); break;
                case 1: rig.setModulation (k, 1.0f); break;
                case 2: rig.setModulation (k, -1.0f); break;
                case 3:
                {
                    // A fast LFO across the whole range.
                    const auto rate = 0.5 + 20.0 * unit (rng);
                    const auto fs = rig.node->spec.sampleRate;
                    rig.setModulation (k, [rate, fs] (long long n) { return (float) std::sin (juce::MathConstants<double>::twoPi * rate * (double) n / fs); });
                    break;
                }
                default:
                {
                    const auto seed = (unsigned) rng();
                    rig.setModulation (k, [seed] (long long n)
                                       {
                                           // Independent per sample, in [-1, 1].
                                           std::minstd_rand r (seed + (unsigned) n);
                                           return (float) r() / (float) std::minstd_rand::max() * 2.0f - 1.0f;
                                       });
                    break;
                }
            }
        }
    }

    static std::string describe (const NodeTestRig& rig)
    {
        std::ostringstream text;
        text << "params";

        for (auto v : rig.params.values)
            text << ' ' << v;

        text << " mod";

        for (auto a : rig.modActive)
            text << ' ' << a;

        return text.str();
    }
};

// The two properties below hold only for the nodes in which nothing runs but what the knobs
// set; the nodes with running phases keep what RunningPhaseNodeProperties checks instead.
class PhaseFreeNodeProperties : public NodeProperties
{
};

// An LFO, oscillator, hold or window runs on through a reset and while the node stands, so
// these nodes play unlike a fresh one; with their phases kept alike, what they played before
// still leaves no trace.
class RunningPhaseNodeProperties : public NodeProperties
{
};

bool isFiniteAndNormal (float x)
{
    return std::isfinite (x) && (x == 0.0f || std::abs (x) >= FLT_MIN);
}
} // namespace

TEST_P (NodeProperties, SilenceInGivesExactSilenceOutForAnyControls)
{
    const juce::ScopedNoDenormals noDenormals;
    std::mt19937 rng (1);
    auto rig = makeRig();
    std::uniform_int_distribution<int> blockSize (1, maxBlockSize);
    std::vector<float> left (maxBlockSize), right (maxBlockSize);

    for (int block = 0; block < 400; ++block)
    {
        if (block % 20 == 0)
            randomiseControls (*rig, rng);

        const auto n = blockSize (rng);
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        rig->processBlock (left.data(), right.data(), n);

        for (int i = 0; i < n; ++i)
            ASSERT_TRUE (left[(size_t) i] == 0.0f && right[(size_t) i] == 0.0f) << "block " << block << ' ' << describe (*rig);
    }
}

TEST_P (NodeProperties, TailEndsInExactSilence)
{
    const juce::ScopedNoDenormals noDenormals;
    auto rig = makeRig();
    rig->setKnobs (nodeCase().defaultKnobs);

    std::mt19937 rng (2);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> left ((size_t) (0.2 * sampleRate())), right (left.size());

    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = noise (rng);
        right[i] = noise (rng);
    }

    rig->run (left, right);

    // Silence until one whole second comes out exactly zero.
    const auto second = (size_t) sampleRate();
    const auto limit = (long long) ((nodeCase().maxTailSeconds + 1.0) * sampleRate());
    long long silentRun = 0, processed = 0;
    std::vector<float> blockL (maxBlockSize), blockR (maxBlockSize);

    while ((size_t) silentRun < second && processed <= limit)
    {
        std::fill (blockL.begin(), blockL.end(), 0.0f);
        std::fill (blockR.begin(), blockR.end(), 0.0f);
        rig->processBlock (blockL.data(), blockR.data(), maxBlockSize);
        processed += maxBlockSize;

        for (int i = 0; i < maxBlockSize; ++i)
            silentRun = blockL[(size_t) i] == 0.0f && blockR[(size_t) i] == 0.0f ? silentRun + 1 : 0;
    }

    EXPECT_GE ((size_t) silentRun, second) << "still sounding after " << (double) processed / sampleRate() << " s";
}

TEST_P (NodeProperties, OutputIsFiniteAndNormalForAnyControls)
{
    const juce::ScopedNoDenormals noDenormals;
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::uniform_int_distribution<int> blockSize (1, maxBlockSize);
    auto rig = makeRig();
    std::vector<float> left (maxBlockSize), right (maxBlockSize);
    const auto totalSamples = (long long) (3.0 * sampleRate());
    int block = 0;

    while (rig->getSamplesDone() < totalSamples)
    {
        if (block++ % 32 == 0)
            randomiseControls (*rig, rng);

        const auto n = blockSize (rng);
        // Loud noise with stretches of silence, so tails and restarts both occur.
        const bool quiet = (block / 64) % 3 == 2;

        for (int i = 0; i < n; ++i)
        {
            left[(size_t) i] = quiet ? 0.0f : 2.0f * noise (rng);
            right[(size_t) i] = quiet ? 0.0f : 2.0f * noise (rng);
        }

        rig->processBlock (left.data(), right.data(), n);

        for (int i = 0; i < n; ++i)
            ASSERT_TRUE (isFiniteAndNormal (left[(size_t) i]) && isFiniteAndNormal (right[(size_t) i]))
                << "sample " << rig->getSamplesDone() - n + i << ": " << left[(size_t) i] << ", " << right[(size_t) i] << ' ' << describe (*rig);
    }
}

TEST_P (NodeProperties, MonoBlocksAreProcessedToo)
{
    const juce::ScopedNoDenormals noDenormals;
    std::mt19937 rng (4);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    auto rig = makeRig();
    std::vector<float> mono (maxBlockSize);

    for (int block = 0; block < 200; ++block)
    {
        if (block % 25 == 0)
            randomiseControls (*rig, rng);

        for (auto& x : mono)
            x = noise (rng);

        rig->processBlock (mono.data(), nullptr, maxBlockSize);

        for (auto x : mono)
            ASSERT_TRUE (isFiniteAndNormal (x)) << describe (*rig);
    }
}

TEST_P (NodeProperties, ProcessBlockAndResetNeitherAllocateNorFree)
{
    const juce::ScopedNoDenormals noDenormals;
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::uniform_int_distribution<int> blockSize (1, maxBlockSize);
    auto rig = makeRig();
    std::vector<float> left (maxBlockSize), right (maxBlockSize);

    for (int round = 0; round < 40; ++round)
    {
        randomiseControls (*rig, rng);

        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = noise (rng);
            right[i] = noise (rng);
        }

        const auto n = blockSize (rng);
        std::size_t allocations = 0, frees = 0;

        {
            ScopedAudioThreadAllocationCheck check;

            for (int b = 0; b < 8; ++b)
                rig->processBlock (left.data(), right.data(), n);

            if (round % 4 == 0)
                rig->node->reset();

            allocations = check.getAllocationCount();
            frees = check.getDeallocationCount();
        }

        ASSERT_EQ (allocations, 0u) << describe (*rig);
        ASSERT_EQ (frees, 0u) << describe (*rig);
    }
}

// A setting the node holds before its first block is what that block plays, at any block size:
// a ramp that glided there from where it was built, one step a block, would make the start of a
// render in large blocks sound unlike the same render in small ones for seconds.
TEST_P (NodeProperties, StartsAtItsSettingWhateverTheBlockSize)
{
    const auto small = renderAtFarKnobs (32, 0.0);
    const auto large = renderAtFarKnobs (largeBlock, 0.0);

    // The nodes with an LFO may differ a little in how their phase runs; the others agree.
    for (size_t w = 0; w < numWindows; ++w)
        EXPECT_LT (differenceDb (small, large, w * window(), (w + 1) * window()), -30.0) << "window " << w;
}

// Nor does a slow glide per sample take the node there from where it was built: past its first
// milliseconds a fresh node plays as one that has stood at the setting.
TEST_P (PhaseFreeNodeProperties, PlaysItsSettingFromTheFirstBlockAsIfItHadStoodThere)
{
    const auto fresh = renderAtFarKnobs (32, 0.0);
    const auto stood = renderAtFarKnobs (32, 4.0);
    const auto fadesOver = (size_t) (0.005 * sampleRate());

    for (size_t w = 0; w < numWindows; ++w)
        EXPECT_LT (differenceDb (fresh, stood, juce::jmax (w * window(), fadesOver), (w + 1) * window()), -60.0) << "window " << w;
}

// A reset keeps nothing of the signal before it (a switch-on and a load applied whole reset the
// road, and are heard as an instance restored before any audio): a node reset after playing
// plays as a fresh one.
TEST_P (PhaseFreeNodeProperties, PlaysAfterAResetAsAFreshNode)
{
    const auto fresh = renderAtFarKnobs (32, 0.0);
    const auto reset = renderAtFarKnobs (32, 0.0, 0.5);
    const auto fadesOver = (size_t) (0.005 * sampleRate());

    for (size_t w = 0; w < numWindows; ++w)
        EXPECT_LT (differenceDb (fresh, reset, juce::jmax (w * window(), fadesOver), (w + 1) * window()), -60.0)
            << "window " << w;
}

// A node with running phases reset after loud noise plays as the same node reset after as long
// a silence in the same blocks: its phases have run alike, and a reset clears the rest, so the
// two agree to the bit (-120 is differenceDb's word for no difference at all).
TEST_P (RunningPhaseNodeProperties, PlaysAfterAResetAsOneThatPlayedSilence)
{
    const auto afterSilence = renderAtFarKnobs (32, 0.0, 0.5, 0.0f);
    const auto afterNoise = renderAtFarKnobs (32, 0.0, 0.5);

    for (size_t w = 0; w < numWindows; ++w)
        EXPECT_EQ (differenceDb (afterSilence, afterNoise, w * window(), (w + 1) * window()), -120.0) << "window " << w;
}

namespace
{
std::string caseName (const testing::TestParamInfo<NodeParam>& param)
{
    return std::string (std::get<0> (param.param).name) + "_" + std::to_string ((int) std::get<1> (param.param));
}
} // namespace

INSTANTIATE_TEST_SUITE_P (AllNodes, NodeProperties, testing::Combine (testing::ValuesIn (nodeCases), testing::ValuesIn (sampleRates)),
                          caseName);
INSTANTIATE_TEST_SUITE_P (PhaseFreeNodes, PhaseFreeNodeProperties,
                          testing::Combine (testing::ValuesIn (casesWhere (true)), testing::ValuesIn (sampleRates)), caseName);
INSTANTIATE_TEST_SUITE_P (RunningPhaseNodes, RunningPhaseNodeProperties,
                          testing::Combine (testing::ValuesIn (casesWhere (false)), testing::ValuesIn (sampleRates)), caseName);
