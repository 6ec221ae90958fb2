#pragma once

#include "KwFxType.h"
#include "dsp/KwFxUnitProcBase.h"

#include <memory>

// Maps an effect-type index (the value of a unit's fxtype parameter) to a new effect node.
class KwFxNodeFactory
{
public:
    static constexpr int numFxTypes = kw::fxtype::count;

    // Effect type of an fxtype parameter value: truncated toward zero; anything outside
    // 0 to 22 (NaN and infinities included) is the empty effect, 0.
    static int toFxTypeIndex (float plainValue) noexcept;

    // A new, unprepared node of the type; any index outside 0 to 22 gives the empty node.
    static std::unique_ptr<KwFxUnitProcBase> createNode (int fxTypeIndex);

    // Tests put a probe node of their own in place of a type's node: the maker's node is used
    // whenever it returns one. Null gives the registered nodes back.
    using NodeOverride = std::unique_ptr<KwFxUnitProcBase> (*) (int fxTypeIndex);
    static void setNodeOverride (NodeOverride maker) noexcept;
};
