#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

// The single definition of all 613 automatable parameters. The row number is the host's
// parameter index, the creation order of the parameter store and the order of the state XML.
class VuVOZIR2_ParamProfile
{
public:
    using TextFunction = std::function<juce::String (float, int)>;

    static constexpr int numParams = 613;
    static constexpr int rowsPerBand = 163;
    static constexpr int rowsPerUnit = 31;
    static constexpr int masterStripRow = 489;
    static constexpr int masterUnitRow = 495;
    static constexpr int xoverRow = 526;
    static constexpr int eqRow = 528;
    static constexpr int modWindowRow = 535;
    static constexpr int lfoRow = 536;
    static constexpr int rowsPerLfo = 11;
    static constexpr int envRow = 580;
    static constexpr int rowsPerEnv = 10;
    static constexpr int macroRow = 600;
    static constexpr int xoverModRow = 604;
    static constexpr int macroDispRow = 612;

    // First row of effect unit `unit` (0 to 4) of band 0 to 2; band 3 is the master unit.
    static int unitRow (int band, int unit);

    // Band words as they appear in IDs ("low", "mid", "high"; "master" for band 3).
    static juce::String bandWord (int band);
    // ID prefix of a unit's controls: "low_unit3_" or "master_fx_".
    static juce::String unitPrefix (int band, int unit);

    void makeMyParamProfiles();

    // The table every instance reads, made once per process: it is the same for all of them,
    // and making it cost each new instance a seventh of its creation.
    static const VuVOZIR2_ParamProfile& shared();

    juce::Array<juce::String> paramIds;
    juce::Array<juce::String> paramNames;
    juce::Array<juce::NormalisableRange<float>> paramRanges;
    juce::Array<float> paramDefaults;
    juce::Array<TextFunction> paramTextFuncs;
    juce::Array<int> metaParamIndices;

private:
    void setRow (int row, const juce::String& id, const juce::String& name,
                 juce::NormalisableRange<float> range, float plainDefault, TextFunction text);
    int writeBandStrip (int row, int band);
    int writeUnit (int row, const juce::String& idPrefix, const juce::String& namePrefix);
};
