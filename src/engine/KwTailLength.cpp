#include "KwTailLength.h"

#include "dsp/KwFxNodeBlocks.h"
#include "fxnodes/DattoroDiffuser.h"
#include "fxnodes/DattoroTank.h"
#include "fxnodes/KwFxNode_Comb.h"
#include "fxnodes/KwFxNode_Flanger.h"
#include "fxnodes/KwFxNode_MTapDelay.h"
#include "fxnodes/KwFxNode_Phaser.h"
#include "fxnodes/KwFxNode_PingPongDelay.h"
#include "fxnodes/KwFxNode_RevDelay.h"
#include "fxnodes/KwFxNode_Reverb.h"
#include "fxnodes/KwFxNode_SimpleDelay.h"
#include "fxnodes/KwFxType.h"

#include <algorithm>
#include <cmath>

namespace kw::tail
{
namespace
{
// ln (1000): echoes 60 dB down.
constexpr double sixtyDecibels = 6.907755;
// What every other type remembers at most: the chorus's and pitch shifter's lines, a filter's
// ring, an envelope's release of what is already in it.
constexpr double shortMemorySeconds = 0.1;
// The reverb tank's longer branch, in samples at the running rate; the decay is applied once
// per branch.
constexpr double reverbBranchSamples = std::max (DattoroTank::leftBranch.samples(), DattoroTank::rightBranch.samples());
// The comb's longest read (25 ms, 10 % longer with cross feedback) and the phaser's loop through
// its stages.
constexpr double combLoopSeconds = 0.0275;
constexpr double phaserLoopSeconds = 0.002;

float knob (const UnitSettings& u, int number, float worst) noexcept
{
    const auto value = u.values[(size_t) number - 1];
    if (u.knobModulated[(size_t) number - 1] || ! std::isfinite (value))
        return worst;
    return std::clamp (value, 0.0f, 1.0f);
}

bool button (const UnitSettings& u, int number) noexcept
{
    return u.values[(size_t) 3 + (size_t) number] != 0.0f;
}

// Loop passes of `loopSeconds` each, every pass scaled by `gain`, until 60 dB down; the whole
// ring when the loop does not decay.
double ringOut (double gain, double loopSeconds) noexcept
{
    if (! (gain < 0.9999))
        return maxSeconds;
    if (gain <= 1.0e-6)
        return loopSeconds;
    return loopSeconds * std::ceil (sixtyDecibels / -std::log (gain));
}

double delayTime (const UnitSettings& u, int timeKnob) noexcept
{
    if (u.knobModulated[(size_t) timeKnob - 1])
        return kw::fxnode::maxDelayTime;
    const auto tempo = u.tempo > 0.0f ? u.tempo : 120.0f;
    return kw::fxnode::delayTime (knob (u, timeKnob, 1.0f), button (u, timeKnob), tempo);
}

// The multi-tap delay's feedback goes round its four lines in series, each shorter than the last
// by the spacing (knob 2, reversed): one pass takes the time knob's 1 + s + s^2 + s^3 times.
double multiTapLoopTimes (const UnitSettings& u) noexcept
{
    const auto s = (double) KwFxNode_MTapDelay::spacingFactor (u.knobModulated[1] ? 1.0f : 1.0f - knob (u, 2, 1.0f));
    return 1.0 + s + s * s + s * s * s;
}

// The delay nodes' loop gain for their feedback knob (knob 3), each by its own law.
double delayFeedback (const UnitSettings& u) noexcept
{
    const auto f = std::clamp (knob (u, 3, 1.0f), 0.0001f, 0.9999f);
    switch (u.fxType)
    {
        case fxtype::pingPongDelay: return (double) KwFxNode_PingPongDelay::feedbackGainFor (f);
        case fxtype::reverseDelay: return (double) KwFxNode_RevDelay::feedbackGainFor (f);
        case fxtype::multiTapDelay: return (double) KwFxNode_MTapDelay::feedbackGainFor (f);
        default: return (double) KwFxNode_SimpleDelay::feedbackGainFor (f);
    }
}

double delaySeconds (const UnitSettings& u) noexcept
{
    const auto left = delayTime (u, 1);
    double loop = left;
    if (u.fxType == fxtype::simpleDelay || u.fxType == fxtype::reverseDelay)
        loop = left * KwFxNode_SimpleDelay::offsetRatio (knob (u, 2, 1.0f));
    else if (u.fxType == fxtype::pingPongDelay)
        loop = std::max (left, delayTime (u, 2));
    else if (u.fxType == fxtype::multiTapDelay)
        loop = left * multiTapLoopTimes (u);
    loop = std::max (loop, left);

    // The reverse delay plays each stretch backwards after it was taken in: one more stretch.
    const auto extra = u.fxType == fxtype::reverseDelay ? loop : 0.0;
    return ringOut (delayFeedback (u), loop) + loop + extra;
}

double reverbSeconds (const UnitSettings& u) noexcept
{
    const auto rate = u.sampleRate > 1000.0 ? u.sampleRate : 44100.0;
    const auto preDelay = DattoroDiffuser::preDelaySamplesFor (knob (u, 1, 1.0f)) / 44100.0;
    const auto decay = (double) KwFxNode_Reverb::decayFor (std::clamp (knob (u, 2, 1.0f), 0.0001f, 0.9999f));
    return preDelay + ringOut (decay, reverbBranchSamples / rate);
}
} // namespace

double unitSeconds (const UnitSettings& u) noexcept
{
    double seconds = 0.0;
    switch (u.fxType)
    {
        case fxtype::none: return 0.0;
        case fxtype::simpleDelay:
        case fxtype::pingPongDelay:
        case fxtype::reverseDelay:
        case fxtype::multiTapDelay: seconds = delaySeconds (u); break;
        case fxtype::haas: seconds = shortMemorySeconds; break;
        case fxtype::comb:
            seconds = ringOut (KwFxNode_Comb::feedbackGainFor (std::clamp (knob (u, 3, 1.0f), 0.001f, 0.9999f)),
                               combLoopSeconds);
            break;
        case fxtype::flanger:
        {
            const auto rate = u.sampleRate > 1000.0 ? u.sampleRate : 44100.0;
            seconds = ringOut (KwFxNode_Flanger::feedbackGainFor (std::clamp (knob (u, 3, 1.0f), 0.0001f, 0.99999f)),
                               KwFxNode_Flanger::ringLength / rate);
            break;
        }
        case fxtype::phaser:
            seconds = ringOut (KwFxNode_Phaser::feedbackGainFor (std::clamp (knob (u, 3, 1.0f), 0.001f, 1.0f)),
                               phaserLoopSeconds);
            break;
        case fxtype::reverb: seconds = reverbSeconds (u); break;
        default: seconds = shortMemorySeconds; break;
    }
    return std::clamp (std::max (seconds, shortMemorySeconds), 0.0, maxSeconds);
}

double pluginSeconds (double longestUnitSeconds) noexcept
{
    if (! (longestUnitSeconds >= 0.0))
        return maxSeconds;
    return std::clamp (longestUnitSeconds, settleSeconds, maxSeconds);
}
} // namespace kw::tail
