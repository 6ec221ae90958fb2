#include "KwMod2_EngineBase.h"

namespace
{
enum class DivisionKind
{
    straight,
    dotted,
    triplet
};

struct TempoDivision
{
    const char* name;
    float factorOfWholeNote;
    DivisionKind kind;
};

// Slowest first; the dotted and triplet steps interleave with the straight ones so that the
// rate rises strictly with the index.
constexpr TempoDivision tempoDivisions[KwMod2_EngineBase::numTempoDivisions] = {
    { "16/1", 16.0f, DivisionKind::straight },      { "8/1", 8.0f, DivisionKind::straight },
    { "4/1", 4.0f, DivisionKind::straight },        { "2/1D", 2.0f, DivisionKind::dotted },
    { "4/1T", 4.0f, DivisionKind::triplet },        { "2/1", 2.0f, DivisionKind::straight },
    { "1/1D", 1.0f, DivisionKind::dotted },         { "2/1T", 2.0f, DivisionKind::triplet },
    { "1/1", 1.0f, DivisionKind::straight },        { "1/2D", 0.5f, DivisionKind::dotted },
    { "1/1T", 1.0f, DivisionKind::triplet },        { "1/2", 0.5f, DivisionKind::straight },
    { "1/4D", 0.25f, DivisionKind::dotted },        { "1/2T", 0.5f, DivisionKind::triplet },
    { "1/4", 0.25f, DivisionKind::straight },       { "1/8D", 0.125f, DivisionKind::dotted },
    { "1/4T", 0.25f, DivisionKind::triplet },       { "1/8", 0.125f, DivisionKind::straight },
    { "1/16D", 0.0625f, DivisionKind::dotted },     { "1/8T", 0.125f, DivisionKind::triplet },
    { "1/16", 0.0625f, DivisionKind::straight },    { "1/32D", 0.03125f, DivisionKind::dotted },
    { "1/16T", 0.0625f, DivisionKind::triplet },    { "1/32", 0.03125f, DivisionKind::straight },
    { "1/64D", 0.015625f, DivisionKind::dotted },   { "1/32T", 0.03125f, DivisionKind::triplet },
    { "1/64", 0.015625f, DivisionKind::straight },
};
} // namespace

KwMod2_EngineBase::KwMod2_EngineBase()
{
    random.setSeedRandomly();
}

KwMod2_EngineBase::~KwMod2_EngineBase() = default;

float KwMod2_EngineBase::getSyncedLfoRate (float x, float bpm) noexcept
{
    // Just under 27, so that x = 1 still lands on the last division.
    const auto scaled = x * 26.9999f;

    // Checked before the cast: truncation maps (-1, 27) onto 0..26, and a float outside the
    // int range (or NaN) must never reach the conversion.
    if (! (scaled > -1.0f && scaled < (float) numTempoDivisions))
        return 0.0f;

    const auto& division = tempoDivisions[(int) scaled];
    const auto wholeNoteSeconds = (60.0f / bpm) * 4.0f;
    const auto rate = 1.0f / (wholeNoteSeconds * division.factorOfWholeNote);

    switch (division.kind)
    {
        case DivisionKind::dotted:  return rate * 0.666667f;
        case DivisionKind::triplet: return rate * 1.5f;
        case DivisionKind::straight:
        default:                    return rate;
    }
}

juce::String KwMod2_EngineBase::getTempoDivisionName (int k)
{
    if (k < 0 || k >= numTempoDivisions)
        return {};

    return tempoDivisions[k].name;
}
