/*
 * Holds the effect-type catalogue as one static table, with a row per type in menu order, and
 * spreads it into the per-type arrays at construction. A row gives the menu text and the group (-1
 * for the top-level entry). It also gives captions for four knobs and four switches, with "----"
 * marking an unused one, and five defaults (the four knobs, then the mix). Last come pop-up flags
 * for the knobs and a value-text rule per knob. The static menu functions read the table directly
 * without an instance and answer "" or -1 for a type outside 0 to 22.
 */
#include "FxUnitHandler.h"

namespace
{
using namespace kw::fxtext;

// One type's table entry. Knobs and switches are fixed at four each, and the mix appears only
// among the defaults.
struct TypeRow
{
    const char* menuText;
    // Index into groupNames and, offset by firstCategoryColour, into the theme colours; -1 keeps
    // the type out of every sub-menu.
    int group;
    const char* knobs[4];
    const char* buttons[4];
    float defaults[5]; // knob 1 to 4, then the mix
    // Covers the knobs only: the mix column has no flag here.
    bool popups[4];
    Rule rules[4];
};

// Ordered by group number. Moving a name changes both a group's sub-menu title and, through the
// offset below, its colour.
const char* const groupNames[] = { "Delay", "Filter", "ModFx", "Shifter", "Nonlinear", "Dynamics", "Reverb" };
// Theme colours 7 to 13 belong to the groups in menu order.
constexpr int firstCategoryColour = 7;

constexpr const char* off = "----";

// The knob rules marked "time" and "rate" are placeholders: the panel always swaps in the
// text of the Sync pair that the type's switch selects.
const TypeRow rows[FxUnitHandler::numTypes] = {
    { "------------", -1, { off, off, off, off }, { off, off, off, off }, { 0, 0, 0, 0, 0.5f },
      { false, false, false, false }, { emptySlotText, emptySlotText, emptySlotText, emptySlotText } },
    { "Simple Delay", 0, { "Time", "L-R Offst", "FBK", "Cutoff" }, { "Sync", off, "XFB", "LP/HP" },
      { 0.5f, 0.5f, 0.5f, 1, 0.5f }, { true, false, false, false },
      { emptySlotText, offsetPercentText, plainScaleText, plainScaleText } },
    { "PingPong Delay", 0, { "Ping", "Pong", "FBK", "Cutoff" }, { "Sync", "Sync", off, "LP/HP" },
      { 0.5f, 0.5f, 0.5f, 1, 0.5f }, { true, true, false, false },
      { emptySlotText, emptySlotText, plainScaleText, plainScaleText } },
    { "Reverse Delay", 0, { "Time", "L-R Offst", "FBK", "Cutoff" }, { "Sync", off, "XFB", "LP/HP" },
      { 0.5f, 0.5f, 0.5f, 1, 0.5f }, { true, false, false, false },
      { emptySlotText, offsetPercentText, plainScaleText, plainScaleText } },
    { "M-Tap Delay", 0, { "Time", "Spread", "FBK", "Cutoff" }, { "Sync", "Width", off, "LP/HP" },
      { 0.5f, 0.5f, 0.5f, 1, 0.5f }, { true, false, false, false },
      { emptySlotText, bipolarPercentText, plainScaleText, plainScaleText } },
    { "Haas", 0, { "L-Delay", "R-Delay", "HaasGain", off }, { off, off, off, off }, { 0, 0, 0, 0, 1 },
      { false, false, false, false }, { haasDelayText, haasDelayText, gainDbText, emptySlotText } },
    { "SVF", 1, { "Type", "Cutoff", "Reso", off }, { off, off, off, off }, { 0, 1, 0, 0, 1 },
      { false, false, false, false }, { emptySlotText, plainScaleText, plainScaleText, emptySlotText } },
    { "HP/LP", 1, { "HP", "LP", "Gain", off }, { off, off, off, off }, { 0, 1, 0, 0, 1 },
      { false, false, false, false }, { plainScaleText, plainScaleText, gainDbText, emptySlotText } },
    { "Formant", 1, { "Vowel", "Smooth", "Char", "Gain" }, { off, off, off, off }, { 0, 0, 0, 0, 1 },
      { true, false, false, false }, { vowelText, percentText, speakerText, gainDbText } },
    { "Comb", 1, { "Delay1", "Delay2", "FB", "Tone" }, { off, off, "XFB", off }, { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f },
      { false, false, false, false }, { combDelayText, combDelayText, plainScaleText, plainScaleText } },
    { "Chorus", 2, { "Rate", "Depth", "HP", "LP" }, { off, "Width", off, off }, { 0.5f, 0.5f, 0, 1, 0.5f },
      { false, false, false, false }, { chorusRateText, percentText, plainScaleText, plainScaleText } },
    { "Flanger", 2, { "Rate", "Depth", "FBK", "Delay" }, { off, "Width", "+/-", off },
      { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f }, { false, false, false, false },
      { flangerRateText, percentText, plainScaleText, emptySlotText } },
    { "Phaser", 2, { "Rate", "Depth", "FBK", "Cutoff" }, { off, "Width", off, "LP/HP" },
      { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f }, { false, false, false, false },
      { phaserRateText, percentText, plainScaleText, plainScaleText } },
    { "Tremolo/Pan", 2, { "Rate", "Width", "HP", "LP" }, { "Sync", "Sin/Tri", off, off }, { 0.5f, 0, 0, 1, 1 },
      { true, false, false, false }, { lfoRateText, percentText, plainScaleText, plainScaleText } },
    { "Pitch Shifter", 3, { "L-Shift", "R-Shift", "Gain", off }, { "Detune", "Detune", off, off },
      { 0.5f, 0.5f, 0, 0, 1 }, { false, false, false, false },
      { pitchShiftText, pitchShiftText, gainDbText, emptySlotText } },
    { "Freq Shifter", 3, { "F-Shift", "NSB", "Gain", off }, { off, off, off, off }, { 0.5f, 0, 0, 0, 1 },
      { false, false, false, false }, { freqShiftText, plainScaleText, gainDbText, emptySlotText } },
    { "Lofi", 4, { "BitDep", "SampRate", "HP", "LP" }, { "1/2", off, off, off }, { 1, 1, 0, 1, 1 },
      { false, false, false, false }, { bitDepthText, plainScaleText, plainScaleText, plainScaleText } },
    { "Overdrive", 4, { "Drive", "HP", "LP", "Level" }, { off, off, off, off }, { 0, 0, 1, 1, 1 },
      { false, false, false, false }, { plainScaleText, plainScaleText, plainScaleText, plainScaleText } },
    { "Clipper", 4, { "Gain", "HP", "LP", "Level" }, { off, off, off, off }, { 0, 0, 1, 1, 1 },
      { false, false, false, false }, { plainScaleText, plainScaleText, plainScaleText, plainScaleText } },
    { "Compressor", 5, { "Thresh", "Attack", "Release", "Gain" }, { "4/1/8/1", off, off, off },
      { 1, 0.5f, 0.5f, 0, 1 }, { false, false, false, false },
      { thresholdDbText, compAttackText, compReleaseText, gainDbText } },
    { "Gate", 5, { "Thresh", "Attack", "Release", "Gain" }, { off, off, off, off }, { 0, 0.5f, 0.5f, 0, 1 },
      { false, false, false, false }, { thresholdDbText, gateAttackText, gateReleaseText, gainDbText } },
    // The trailing blanks keep these two apart from the dynamics captions: they are centre-detent knobs.
    { "EnvShaper", 5, { "Attack ", "Sustain ", "Gain", off }, { off, off, off, off }, { 0.5f, 0.5f, 0, 0, 1 },
      { false, false, false, false }, { bipolarPercentText, bipolarPercentText, gainDbText, emptySlotText } },
    { "Reverb", 6, { "Pre", "Decay", "HiDamp", "Gain" }, { off, off, off, off }, { 0, 0.5f, 0.5f, 0, 0.5f },
      { false, false, false, false }, { preDelayText, plainScaleText, plainScaleText, gainDbText } },
};
} // namespace

// Each of the 23 rows is copied column by column, the C strings becoming juce::String captions.
// Later readers index the arrays by [type][column] and never touch the table.
FxUnitHandler::FxUnitHandler()
{
    for (int t = 0; t < numTypes; ++t)
    {
        const auto& row = rows[t];
        for (int k = 0; k < numKnobs; ++k)
        {
            knobNames[(size_t) t][(size_t) k] = row.knobs[k];
            buttonNames[(size_t) t][(size_t) k] = row.buttons[k];
            popupFlags[(size_t) t][(size_t) k] = row.popups[k];
            valueToText[(size_t) t][(size_t) k] = row.rules[k];
        }
        // Runs to mixColumn inclusive, giving five values. Simple Delay (type 1) gets 0.5, 0.5,
        // 0.5, 1 and a mix of 0.5; Haas (type 5) gets a mix of 1.
        for (int c = 0; c <= mixColumn; ++c)
            defaultValues[(size_t) t][(size_t) c] = row.defaults[c];
        // TypeRow has no mix flag, so the mix column never shows its pop-up by default.
        popupFlags[(size_t) t][mixColumn] = false;
    }
}

const char* FxUnitHandler::menuText (int type)
{
    // Out-of-range types answer an empty string rather than reading past the table.
    return isValidType (type) ? rows[type].menuText : "";
}

int FxUnitHandler::menuGroup (int type)
{
    // Type 0, "no effect", answers -1 from its own row, just as an unknown type does.
    return isValidType (type) ? rows[type].group : -1;
}

const char* FxUnitHandler::groupName (int group)
{
    // Groups outside 0 to 6 answer an empty name.
    return group >= 0 && group < numGroups ? groupNames[group] : "";
}

int FxUnitHandler::categoryThemeIndex (int type)
{
    // Chorus (type 10, group 2) gives 7 + 2 = 9, and Reverb (type 22, group 6) gives 13; type 0
    // gives -1.
    const int group = menuGroup (type);
    return group < 0 ? -1 : firstCategoryColour + group;
}
