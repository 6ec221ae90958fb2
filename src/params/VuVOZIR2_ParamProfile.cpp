/*
 * Builds the plug-in's single parameter table, holding for each row an id, a display name, a
 * normalisable range, a plain default and a value-to-text rule. makeMyParamProfiles sizes the
 * arrays and then writes rows in a fixed order through setRow. The order is three bands of a strip
 * plus five effect units each, then the master strip and unit, crossover, EQ, LFO, envelope, macro
 * and crossover-modulation rows. unitRow and unitPrefix rebuild a unit's row and id prefix from
 * the same layout, and shared hands out one table built on first use.
 */
#include "VuVOZIR2_ParamProfile.h"

#include "ParamTextRules.h"

namespace
{
using Range = juce::NormalisableRange<float>;

Range continuous()
{
    // An interval of 0 leaves the value unquantised; toggle snaps to 0 or 1, and choice (n) snaps
    // to the n + 1 whole values 0 to n.
    return { 0.0f, 1.0f, 0.0f };
}

Range toggle()
{
    return { 0.0f, 1.0f, 1.0f };
}

Range choice (int n)
{
    return { 0.0f, (float) n, 1.0f };
}

// Effect types 0..22, modulation sources 0..10, LFO waves 0..7, display pages 0..6.
constexpr int numFxTypeChoices = 22;
constexpr int numModSourceChoices = 10;
constexpr int numLfoWaveChoices = 7;
constexpr int numModWindowChoices = 6;

const char* const bandNames[] = { "LowBand", "MidBand", "HighBand" };
const char* const unitNames[] = { "Low Unit", "Mid Unit", "High Unit" };
} // namespace

int VuVOZIR2_ParamProfile::unitRow (int band, int unit)
{
    // Any band of 3 or more is the master, whose unit has a fixed row.
    if (band >= 3)
        return masterUnitRow;
    // The offset of 8 skips the eight band-strip rows that writeBandStrip writes before the units.
    return rowsPerBand * band + 8 + rowsPerUnit * unit;
}

juce::String VuVOZIR2_ParamProfile::bandWord (int band)
{
    static const char* const words[] = { "low", "mid", "high", "master" };
    // Out-of-range bands are clamped: negatives read as low, and anything past 3 reads as master.
    return words[juce::jlimit (0, 3, band)];
}

juce::String VuVOZIR2_ParamProfile::unitPrefix (int band, int unit)
{
    if (band >= 3)
        return "master_fx_";
    // Band 1, unit 0 gives mid_unit1_, the same prefix makeMyParamProfiles passes to writeUnit.
    return bandWord (band) + "_unit" + juce::String (unit + 1) + "_";
}

void VuVOZIR2_ParamProfile::setRow (int row, const juce::String& id, const juce::String& name,
                                     Range range, float plainDefault, TextFunction text)
{
    // makeMyParamProfiles resizes every array to numParams first, so each row index written here
    // already exists.
    paramIds.set (row, id);
    paramNames.set (row, name);
    paramRanges.set (row, range);
    paramDefaults.set (row, plainDefault);
    paramTextFuncs.set (row, std::move (text));
}

int VuVOZIR2_ParamProfile::writeBandStrip (int row, int band)
{
    using namespace kw::paramtext;
    const auto id = bandWord (band) + "_bandctrl_";
    const juce::String name = juce::String (bandNames[band]) + " ";

    // Each band writes eight rows in this order, and unitRow's offset of 8 depends on it.
    setRow (row++, id + "lim", "Dummy", toggle(), 0.0f, emptyText);
    setRow (row++, id + "mute", name + "Mute", toggle(), 0.0f, emptyText);
    setRow (row++, id + "solo", name + "Solo", toggle(), 0.0f, emptyText);
    setRow (row++, id + "byp", name + "Bypass", toggle(), 0.0f, emptyText);
    // Gains default to 0.5, which gainDbText shows as 0dB.
    setRow (row++, id + "in", name + "In", continuous(), 0.5f, gainDbText);
    setRow (row++, id + "wid", name + "Width", continuous(), 0.5f, widthPercentText);
    setRow (row++, id + "pan", name + "Pan", continuous(), 0.5f, panText);
    setRow (row++, id + "out", name + "Out", continuous(), 0.5f, gainDbText);
    return row;
}

int VuVOZIR2_ParamProfile::writeUnit (int row, const juce::String& id, const juce::String& name)
{
    using namespace kw::paramtext;
    // Each unit writes 31 rows: on/off, type, four knobs, four buttons and a slider, then ten
    // source rows and ten depth rows.
    setRow (row++, id + "onoff", name + "OnOff", toggle(), 1.0f, emptyText);
    setRow (row++, id + "fxtype", name + "FxType", choice (numFxTypeChoices), 0.0f, emptyText);

    for (int k = 1; k <= 4; ++k)
        setRow (row++, id + "knob" + juce::String (k), name + "Knob" + juce::String (k), continuous(), 0.5f, emptyText);
    for (int k = 1; k <= 4; ++k)
        setRow (row++, id + "button" + juce::String (k), name + "Button" + juce::String (k), toggle(), 0.0f, emptyText);

    setRow (row++, id + "slider", name + "Slider", continuous(), 0.5f, emptyText);

    for (int control = 1; control <= 5; ++control)
        for (int slot = 1; slot <= 2; ++slot)
        {
            // The digits are control then slot, so modsrc21 is control 2's first slot; all ten
            // sources come before all ten depths.
            const auto digits = juce::String (control) + juce::String (slot);
            setRow (row++, id + "modsrc" + digits, name + "ModSrc" + digits, choice (numModSourceChoices), 0.0f, emptyText);
        }
    for (int control = 1; control <= 5; ++control)
        for (int slot = 1; slot <= 2; ++slot)
        {
            const auto digits = juce::String (control) + juce::String (slot);
            setRow (row++, id + "moddep" + digits, name + "ModDep" + digits, continuous(), 0.5f, emptyText);
        }
    return row;
}

const VuVOZIR2_ParamProfile& VuVOZIR2_ParamProfile::shared()
{
    // Made once and never destroyed, as every static of the plug-in: the message thread's timers
    // read the ranges while a host's exit runs the library's static destructors.
    static const auto& profile = *[] {
        // A function-local static is initialised once even when first calls race, so the table is
        // filled before any caller sees it.
        auto* made = new VuVOZIR2_ParamProfile();
        made->makeMyParamProfiles();
        return made;
    }();
    return profile;
}

void VuVOZIR2_ParamProfile::makeMyParamProfiles()
{
    using namespace kw::paramtext;

    // Every array gets one entry per row before any setRow, and every text rule starts as
    // emptyText, so a row that is never written still has one.
    paramIds.resize (numParams);
    paramNames.resize (numParams);
    paramRanges.resize (numParams);
    paramDefaults.resize (numParams);
    paramTextFuncs.resize (numParams);
    for (int i = 0; i < numParams; ++i)
        paramTextFuncs.set (i, emptyText);

    metaParamIndices.clearQuick();
    // With 8 + 5 × 31 = 163 rows per band, these are the mute and solo rows of bands 0, 1 and 2.
    metaParamIndices.addArray ({ 1, 2, 164, 165, 327, 328 });

    int row = 0;
    for (int band = 0; band < 3; ++band)
    {
        row = writeBandStrip (row, band);
        for (int unit = 0; unit < 5; ++unit)
            row = writeUnit (row, unitPrefix (band, unit),
                             juce::String (unitNames[band]) + juce::String (unit + 1) + " ");
    }
    // Three bands of 163 rows end at row 489.
    jassert (row == masterStripRow);

    // The master strip has six rows, with no solo and no width.
    setRow (row++, "master_bandctrl_lim", "Master Limit", toggle(), 0.0f, emptyText);
    setRow (row++, "master_bandctrl_mute", "Master Mute", toggle(), 0.0f, emptyText);
    setRow (row++, "master_bandctrl_byp", "Master Bypass", toggle(), 0.0f, emptyText);
    setRow (row++, "master_bandctrl_in", "Master In", continuous(), 0.5f, gainDbText);
    setRow (row++, "master_bandctrl_pan", "Master Pan", continuous(), 0.5f, panText);
    setRow (row++, "master_bandctrl_out", "Master Out", continuous(), 0.5f, gainDbText);

    // These ids start with master_fx_, the prefix unitPrefix gives for any band of 3 or more.
    row = writeUnit (row, "master_fx_", "Master FX ");

    // At the 0.5 default, the crossover panel's laws give about 255 Hz and 4427 Hz.
    setRow (row++, "xover_lowmid", "Xover Low/Mid", continuous(), 0.5f, emptyText);
    setRow (row++, "xover_midhigh", "Xover Mid/High", continuous(), 0.5f, emptyText);

    setRow (row++, "eq_onoff", "EQ On/Off", toggle(), 0.0f, emptyText);
    setRow (row++, "eq_low_freq", "EQ Low Freq", continuous(), 0.5f, eqLowFreqText);
    setRow (row++, "eq_low_gain", "EQ Low Gain", continuous(), 0.5f, gainDbText);
    setRow (row++, "eq_mid_freq", "EQ Mid Freq", continuous(), 0.5f, eqMidFreqText);
    setRow (row++, "eq_mid_gain", "EQ Mid Gain", continuous(), 0.5f, gainDbText);
    setRow (row++, "eq_high_freq", "EQ High Freq", continuous(), 0.5f, eqHighFreqText);
    setRow (row++, "eq_high_gain", "EQ High Gain", continuous(), 0.5f, gainDbText);

    setRow (row++, "mod_wndwsel", "Mod Window", choice (numModWindowChoices), 0.0f, emptyText);

    // There are four LFO units of 11 rows each.
    for (int n = 1; n <= 4; ++n)
    {
        const auto id = "lfo_unit" + juce::String (n) + "_";
        const auto name = "LFO Unit" + juce::String (n) + " ";
        setRow (row++, id + "wave", name + "Wave", choice (numLfoWaveChoices), 0.0f, emptyText);
        setRow (row++, id + "rate", name + "Rate", continuous(), 0.5f, lfoUnitRateText);
        setRow (row++, id + "ph", name + "Phase", continuous(), 0.0f, percentText);
        setRow (row++, id + "offst", name + "Offset", continuous(), 0.5f, bipolarPercentText);
        setRow (row++, id + "jit", name + "Jitter", continuous(), 0.0f, percentText);
        setRow (row++, id + "sync", name + "Sync", toggle(), 0.0f, emptyText);
        setRow (row++, id + "inv", name + "Inv", toggle(), 0.0f, emptyText);
        setRow (row++, id + "squ", name + "Square", toggle(), 0.0f, emptyText);
        setRow (row++, id + "sat", name + "Saturate", toggle(), 0.0f, emptyText);
        // A width default of 1 shows as 100%.
        setRow (row++, id + "wid", name + "Width", continuous(), 1.0f, percentText);
        setRow (row++, id + "smth", name + "Smth", continuous(), 0.0f, percentText);
    }

    // There are two envelope units of 10 rows each.
    for (int n = 1; n <= 2; ++n)
    {
        const auto id = "env_unit" + juce::String (n) + "_";
        const auto name = "Env Unit" + juce::String (n) + " ";
        setRow (row++, id + "hp", name + "HP", continuous(), 0.0f, plainNumberText);
        setRow (row++, id + "lp", name + "LP", continuous(), 1.0f, plainNumberText);
        setRow (row++, id + "atk", name + "Atk", continuous(), 0.5f, envAttackText);
        setRow (row++, id + "rel", name + "Rel", continuous(), 0.5f, emptyText);
        setRow (row++, id + "gain", name + "Gain", continuous(), 0.0f, positiveGainDbText);
        setRow (row++, id + "smth", name + "Smth", continuous(), 0.0f, percentText);
        setRow (row++, id + "amp", name + "Amp", continuous(), 1.0f, plainNumberText);
        setRow (row++, id + "delay", name + "Delay", continuous(), 0.0f, emptyText);
        setRow (row++, id + "inv", name + "Inv", toggle(), 0.0f, emptyText);
        setRow (row++, id + "sc", name + "SC", toggle(), 0.0f, emptyText);
    }

    for (int n = 1; n <= 4; ++n)
        setRow (row++, "macro" + juce::String (n), "Macro" + juce::String (n), continuous(), 0.0f, emptyText);

    // Each crossover point gets two source rows and then two depth rows.
    for (const auto* point : { "xover_lowmid_", "xover_midhigh_" })
    {
        const juce::String id (point);
        setRow (row++, id + "modsrc1", "XOver Mod Src1", choice (numModSourceChoices), 0.0f, emptyText);
        setRow (row++, id + "modsrc2", "XOver Mod Src2", choice (numModSourceChoices), 0.0f, emptyText);
        setRow (row++, id + "moddep1", "XOver Mod Dep1", continuous(), 0.5f, emptyText);
        setRow (row++, id + "moddep2", "XOver Mod Dep2", continuous(), 0.5f, emptyText);
    }

    setRow (row++, "macrodisp_onoff", "Macro Disp On/Off", toggle(), 0.0f, emptyText);
    // After the 489 band rows come 6 + 31 + 2 + 7 + 1 + 44 + 20 + 4 + 8 + 1 = 124 more, so the
    // table ends at row 613.
    jassert (row == numParams);
}
