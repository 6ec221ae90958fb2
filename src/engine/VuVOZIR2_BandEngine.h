#pragma once

#include "VuVOZIR2_FxUnitEng.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <limits>

class ModDepData;
class VuVOZIR2_MainEngine;

// The strip-ID lists of the three bands (lim, mute, solo, byp, in, wid, pan, out), shared by
// every band engine of the process.
struct BandShareData
{
    BandShareData();

    std::array<juce::StringArray, 3> stripParamIds;
};

// The strip of one frequency band: input gain, five effect units in the user's order, stereo
// width, pan, output gain, bypass and mute.
class VuVOZIR2_BandEngine : public juce::dsp::ProcessorBase
{
public:
    enum StripIndex
    {
        stripLim = 0,
        stripMute,
        stripSolo,
        stripByp,
        stripIn,
        stripWid,
        stripPan,
        stripOut,
        numStripParams
    };

    static constexpr int numUnits = 5;
    using FxOrder = std::array<int, numUnits>;
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    VuVOZIR2_BandEngine (int band, const ModDepData& unit1, const ModDepData& unit2, const ModDepData& unit3,
                         const ModDepData& unit4, const ModDepData& unit5, VuVOZIR2_MainEngine& mainEngine);
    ~VuVOZIR2_BandEngine() override;

    // Off the audio thread, while no block runs.
    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    // Audio thread: the band's block in place.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    // Audio thread, before the block of n samples (two channels), after the engine latched the
    // units' modulation: when the whole block would be no more than the units' fixed passes (the
    // strip at rest at unity, every unit settled), takes them, so the units count the block as
    // processed, and hands them back for the caller to apply to the block in place of process().
    // Otherwise returns nullptr, and process() must run that same block; it goes on from the
    // passes taken here.
    const kw::kwdsp::SeriesMix* foldBlock (int n) noexcept;
    // Audio thread: clears the bypass copy and the units' signal state.
    void reset() override;
    // Audio thread, before a block: the strip's ramps and its units start the next block at
    // their settings (see VuVOZIR2_MainEngine::jumpToSettings).
    void jumpToSettingsNextBlock() noexcept;

    // Any thread: strip values of this band, then every unit gets its chance at the ID.
    void parameterChanged (const juce::String& parameterID, float plainValue);
    // Any thread: the plain value of the strip control at the index (StripIndex).
    void setStripValue (int stripIndex, float plainValue);

    // Message thread: a new unit order (entry i is the unit run at position i), taken at the
    // start of the band's next block. Anything but a permutation of 0 to 4 is refused.
    bool setPendingFxOrder (const FxOrder& order);

    // Laws shared with the master strip. -16 to +16 dB over the plain range, 0.5 giving 0 dB.
    static float gainFactor (float plainValue) noexcept;
    // Left and right gains of a pan value: centre both 1, hard left (0) right 0, hard right left 0.
    static std::pair<float, float> panGains (float plainValue) noexcept;
    // Mid and side coefficients of the width factor w (0 mono, 1 unchanged, 2 widest).
    static std::pair<float, float> widthCoefficients (float w) noexcept;
    static bool isPermutation (const FxOrder& order) noexcept;

    // A gain ramp's target from a plain value by gainFactor, worked out only when the value
    // differs from the last one: its power costs more than the rest of a small block's strip.
    struct GainLaw
    {
        float lastPlain = std::numeric_limits<float>::quiet_NaN();

        void retarget (Ramp& ramp, float plainValue) noexcept
        {
            if (plainValue == lastPlain)
                return;
            lastPlain = plainValue;
            ramp.setTargetValue (gainFactor (plainValue));
        }
    };

    // Message thread: the order last handed in (the one running once the next block starts).
    FxOrder getLatestFxOrder() const;

    // Unchecked: callers pass 0 to numUnits - 1 only, and the checked form's null past the end
    // would reach every inlined call as a possible null unit (GCC then warns of writes to it).
    VuVOZIR2_FxUnitEng& getUnit (int unitIndex) { return *units.getUnchecked (unitIndex); }
    const FxOrder& getCurrentFxOrder() const noexcept { return currentFxOrder; }
    const juce::StringArray& getStripParamIds() const noexcept { return stripParamIds; }
    // The stored plain value of in, wid, pan or out (0.5 for any other index).
    float getStripValue (int stripIndex) const noexcept;
    int getBandIndex() const noexcept { return band; }
    const juce::dsp::ProcessSpec& getSpec() const noexcept { return spec; }

    // The band's mute after the processor's mute and solo rules.
    std::atomic<bool> effectiveMute { false };
    std::atomic<bool> bypassed { false };

private:
    void processChunk (juce::dsp::AudioBlock<float>& block);
    void startBlock() noexcept;
    const kw::kwdsp::SeriesMix* takeRemainingPasses (int n) noexcept;
    void takePendingFxOrder() noexcept;
    void applyWidth (juce::dsp::AudioBlock<float>& block) noexcept;

    juce::SharedResourcePointer<BandShareData> sharedLists;
    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
    const int band;
    juce::StringArray stripParamIds;

    Ramp inGain, outGain, panGainL, panGainR, muteGain;
    GainLaw inGainLaw, outGainLaw;
    std::atomic<float> inValue { 0.5f }, outValue { 0.5f }, widthValue { 0.5f }, panValue { 0.5f };

    juce::AudioBuffer<float> dryCopy;
    juce::OwnedArray<VuVOZIR2_FxUnitEng> units;

    float lastWidth = 1.0f;
    bool widthActive = false;
    Ramp widthSide, widthMid;

    FxOrder currentFxOrder { 0, 1, 2, 3, 4 };
    static int encodeFxOrder (const FxOrder& order) noexcept;
    static FxOrder decodeFxOrder (int code) noexcept;

    std::atomic<int> latestFxOrderCode { encodeFxOrder ({ 0, 1, 2, 3, 4 }) };
    std::atomic<bool> fxOrderPending { false };

    bool prepared = false;
    bool jumpNext = false;
    VuVOZIR2_MainEngine& mainEngine;

    // What foldBlock did for a block it left to process(): the strip's targets and the order
    // taken, the passes of the first units in that order, and the position of a unit that
    // refused one (-1: none was asked), which then runs its road without being asked again.
    bool blockStarted = false;
    int numPretaken = 0;
    int refusedAt = -1;
    std::array<VuVOZIR2_FxUnitEng::FixedPass, numUnits> pretaken;
    kw::kwdsp::SeriesMix foldedMixes;
    // The strip's values when the last block folded, while no block of the band has run its
    // strip since: with the same values it is still at rest at unity, and units that repeat
    // their passes repeat foldedMixes.
    bool foldedLast = false;
    float foldedIn = 0.0f, foldedOut = 0.0f, foldedWidth = 0.0f, foldedPan = 0.0f;
    static_assert (numUnits <= kw::kwdsp::SeriesMix::maxMixes);

    JUCE_DECLARE_NON_COPYABLE (VuVOZIR2_BandEngine)
};
