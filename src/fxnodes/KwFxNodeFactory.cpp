/*
 * Turns an fxtype parameter value into an effect index and builds a fresh node for an index.
 * toFxTypeIndex screens the float before converting it. createNode first asks the process-wide
 * override function held in an atomic. Only when no override is set, or it returns no node, does
 * it fall to the switch over the kw::fxtype constants, whose default gives the empty node for any
 * unmatched index.
 */
#include "KwFxNodeFactory.h"

#include <atomic>
#include <cmath>

// Node headers, one group per effect family in the order of the switch below.
#include "KwFxNode_None.h"

// Delays:
#include "KwFxNode_Haas.h"
#include "KwFxNode_MTapDelay.h"
#include "KwFxNode_PingPongDelay.h"
#include "KwFxNode_RevDelay.h"
#include "KwFxNode_SimpleDelay.h"

// Filters:
#include "KwFxNode_Comb.h"
#include "KwFxNode_Formant2.h"
#include "KwFxNode_HpLp.h"
#include "KwFxNode_SVF.h"

// Modulation:
#include "KwFxNode_Chorus.h"
#include "KwFxNode_Flanger.h"
#include "KwFxNode_Phaser.h"
#include "KwFxNode_TrePan.h"

// Shifters:
#include "KwFxNode_FreqShifter.h"
#include "KwFxNode_PitchShifter.h"

// Nonlinear:
#include "KwFxNode_Clipper.h"
#include "KwFxNode_Drive.h"
#include "KwFxNode_Lofi.h"

// Dynamics:
#include "KwFxNode_Comp.h"
#include "KwFxNode_EnvShape.h"
#include "KwFxNode_Gate.h"

// Reverb:
#include "KwFxNode_Reverb.h"

// Examples: 3.7 gives 3, -0.5 passes the check and truncates to 0, and numFxTypes - 0.5 gives
// numFxTypes - 1. NaN fails both comparisons, so the negated test sends it to 0.
int KwFxNodeFactory::toFxTypeIndex (float plainValue) noexcept
{
    // Compared as float first: casting an out-of-range float to int is undefined.
    if (! (plainValue > -1.0f && plainValue < (float) numFxTypes))
        return 0;

    return (int) plainValue;
}

namespace
{
// One function pointer shared by every createNode call. Null, the starting value, means no
// override.
std::atomic<KwFxNodeFactory::NodeOverride> nodeOverride { nullptr };
} // namespace

void KwFxNodeFactory::setNodeOverride (NodeOverride maker) noexcept
{
    // A createNode running at the same time on another thread loads either the old maker or the
    // new one, never a torn pointer.
    nodeOverride.store (maker);
}

std::unique_ptr<KwFxUnitProcBase> KwFxNodeFactory::createNode (int fxTypeIndex)
{
    // A maker that returns null for this index lets the switch below run, so an override can
    // replace just some types and leave the rest as registered.
    if (auto maker = nodeOverride.load())
        if (auto node = maker (fxTypeIndex))
            return node;

    switch (fxTypeIndex)
    {
        case kw::fxtype::none: return std::make_unique<KwFxNode_None>();

        // Delays
        case kw::fxtype::simpleDelay: return std::make_unique<KwFxNode_SimpleDelay>();
        case kw::fxtype::pingPongDelay: return std::make_unique<KwFxNode_PingPongDelay>();
        case kw::fxtype::reverseDelay: return std::make_unique<KwFxNode_RevDelay>();
        case kw::fxtype::multiTapDelay: return std::make_unique<KwFxNode_MTapDelay>();
        case kw::fxtype::haas: return std::make_unique<KwFxNode_Haas>();

        // Filters
        case kw::fxtype::stateVariableFilter: return std::make_unique<KwFxNode_SVF>();
        case kw::fxtype::highLowPass: return std::make_unique<KwFxNode_HpLp>();
        case kw::fxtype::formant: return std::make_unique<KwFxNode_Formant2>();
        case kw::fxtype::comb: return std::make_unique<KwFxNode_Comb>();

        // Modulation
        case kw::fxtype::chorus: return std::make_unique<KwFxNode_Chorus>();
        case kw::fxtype::flanger: return std::make_unique<KwFxNode_Flanger>();
        case kw::fxtype::phaser: return std::make_unique<KwFxNode_Phaser>();
        case kw::fxtype::tremoloPan: return std::make_unique<KwFxNode_TrePan>();

        // Shifters
        case kw::fxtype::pitchShifter: return std::make_unique<KwFxNode_PitchShifter>();
        case kw::fxtype::frequencyShifter: return std::make_unique<KwFxNode_FreqShifter>();

        // Nonlinear
        case kw::fxtype::lofi: return std::make_unique<KwFxNode_Lofi>();
        case kw::fxtype::drive: return std::make_unique<KwFxNode_Drive>();
        case kw::fxtype::clipper: return std::make_unique<KwFxNode_Clipper>();

        // Dynamics
        case kw::fxtype::compressor: return std::make_unique<KwFxNode_Comp>();
        case kw::fxtype::gate: return std::make_unique<KwFxNode_Gate>();
        case kw::fxtype::envelopeShaper: return std::make_unique<KwFxNode_EnvShape>();

        // Reverb
        case kw::fxtype::reverb: return std::make_unique<KwFxNode_Reverb>();

        // Reached by negative indices, indices at or past numFxTypes, and any value without a
        // case.
        default: return std::make_unique<KwFxNode_None>();
    }
}
