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

int KwFxNodeFactory::toFxTypeIndex (float plainValue) noexcept
{
    // Compared as float first: casting an out-of-range float to int is undefined.
    if (! (plainValue > -1.0f && plainValue < (float) numFxTypes))
        return 0;

    return (int) plainValue;
}

namespace
{
std::atomic<KwFxNodeFactory::NodeOverride> nodeOverride { nullptr };
} // namespace

void KwFxNodeFactory::setNodeOverride (NodeOverride maker) noexcept
{
    nodeOverride.store (maker);
}

std::unique_ptr<KwFxUnitProcBase> KwFxNodeFactory::createNode (int fxTypeIndex)
{
    if (auto maker = nodeOverride.load())
        if (auto node = maker (fxTypeIndex))
            return node;

    switch (fxTypeIndex)
    {
        case 0: return std::make_unique<KwFxNode_None>();

        // Delays
        case 1: return std::make_unique<KwFxNode_SimpleDelay>();
        case 2: return std::make_unique<KwFxNode_PingPongDelay>();
        case 3: return std::make_unique<KwFxNode_RevDelay>();
        case 4: return std::make_unique<KwFxNode_MTapDelay>();
        case 5: return std::make_unique<KwFxNode_Haas>();

        // Filters
        case 6: return std::make_unique<KwFxNode_SVF>();
        case 7: return std::make_unique<KwFxNode_HpLp>();
        case 8: return std::make_unique<KwFxNode_Formant2>();
        case 9: return std::make_unique<KwFxNode_Comb>();

        // Modulation
        case 10: return std::make_unique<KwFxNode_Chorus>();
        case 11: return std::make_unique<KwFxNode_Flanger>();
        case 12: return std::make_unique<KwFxNode_Phaser>();
        case 13: return std::make_unique<KwFxNode_TrePan>();

        // Shifters
        case 14: return std::make_unique<KwFxNode_PitchShifter>();
        case 15: return std::make_unique<KwFxNode_FreqShifter>();

        // Nonlinear
        case 16: return std::make_unique<KwFxNode_Lofi>();
        case 17: return std::make_unique<KwFxNode_Drive>();
        case 18: return std::make_unique<KwFxNode_Clipper>();

        // Dynamics
        case 19: return std::make_unique<KwFxNode_Comp>();
        case 20: return std::make_unique<KwFxNode_Gate>();
        case 21: return std::make_unique<KwFxNode_EnvShape>();

        // Reverb
        case 22: return std::make_unique<KwFxNode_Reverb>();

        default: return std::make_unique<KwFxNode_None>();
    }
}
