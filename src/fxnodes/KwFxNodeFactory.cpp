#include "KwFxNodeFactory.h"

#include <cmath>

// Node headers, one group per effect family in the order of the switch below.
#include "KwFxNode_None.h"

// Delays:

// Filters:

// Modulation:

// Shifters:

// Nonlinear:

// Dynamics:

// Reverb:

int KwFxNodeFactory::toFxTypeIndex (float plainValue) noexcept
{
    // Compared as float first: casting an out-of-range float to int is undefined.
    if (! (plainValue > -1.0f && plainValue < (float) numFxTypes))
        return 0;

    return (int) plainValue;
}

std::unique_ptr<KwFxUnitProcBase> KwFxNodeFactory::createNode (int fxTypeIndex)
{
    switch (fxTypeIndex)
    {
        case 0: return std::make_unique<KwFxNode_None>();

        // Delays
        case 1: return std::make_unique<KwFxNode_None>(); // KwFxNode_SimpleDelay
        case 2: return std::make_unique<KwFxNode_None>(); // KwFxNode_PingPongDelay
        case 3: return std::make_unique<KwFxNode_None>(); // KwFxNode_RevDelay
        case 4: return std::make_unique<KwFxNode_None>(); // KwFxNode_MTapDelay
        case 5: return std::make_unique<KwFxNode_None>(); // KwFxNode_Haas

        // Filters
        case 6: return std::make_unique<KwFxNode_None>(); // KwFxNode_SVF
        case 7: return std::make_unique<KwFxNode_None>(); // KwFxNode_HpLp
        case 8: return std::make_unique<KwFxNode_None>(); // KwFxNode_Formant2
        case 9: return std::make_unique<KwFxNode_None>(); // KwFxNode_Comb

        // Modulation
        case 10: return std::make_unique<KwFxNode_None>(); // KwFxNode_Chorus
        case 11: return std::make_unique<KwFxNode_None>(); // KwFxNode_Flanger
        case 12: return std::make_unique<KwFxNode_None>(); // KwFxNode_Phaser
        case 13: return std::make_unique<KwFxNode_None>(); // KwFxNode_TrePan

        // Shifters
        case 14: return std::make_unique<KwFxNode_None>(); // KwFxNode_PitchShifter
        case 15: return std::make_unique<KwFxNode_None>(); // KwFxNode_FreqShifter

        // Nonlinear
        case 16: return std::make_unique<KwFxNode_None>(); // KwFxNode_Lofi
        case 17: return std::make_unique<KwFxNode_None>(); // KwFxNode_Drive
        case 18: return std::make_unique<KwFxNode_None>(); // KwFxNode_Clipper

        // Dynamics
        case 19: return std::make_unique<KwFxNode_None>(); // KwFxNode_Comp
        case 20: return std::make_unique<KwFxNode_None>(); // KwFxNode_Gate
        case 21: return std::make_unique<KwFxNode_None>(); // KwFxNode_EnvShape

        // Reverb
        case 22: return std::make_unique<KwFxNode_None>(); // KwFxNode_Reverb

        default: return std::make_unique<KwFxNode_None>();
    }
}
