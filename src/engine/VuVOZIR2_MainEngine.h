#pragma once

#include "EnvData.h"
#include "Kw3BandEQ.h"
#include "KwAudioProcBase.h"
#include "KwLimiter.h"
#include "KwLimiterSwitch.h"
#include "KwMod2_EnvEngine.h"
#include "KwMod2_LfoEngine.h"
#include "KwMod2_MacroEngine.h"
#include "KwModLevelFeed.h"
#include "KwNodeBuilder.h"
#include "KwPeakFeed.h"
#include "KwSweepFeed.h"
#include "LfoData.h"
#include "ModDepData.h"
#include "VuVOZIR2_BandEngine.h"
#include "VuVOZIR2_BandSplitter.h"
#include "VuVOZIR2_FxUnitEng.h"
#include "dsp/KwTransportPosition.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <type_traits>
#include <unordered_map>
#include <utility>

// The signal graph behind the processor: master input gain, the three-way crossover, the
// three band strips, their sum, the master unit, the equaliser, master pan and output gain
// and the look-ahead limiter, with the modulation sources that every unit reads.
//
// Display data leaves the audio thread through three lock-free feeds that live with the
// engine: band peaks, modulation levels and the sweep's points. The engine knows nothing of
// the displays; their owner reads the feeds on the message thread.
class VuVOZIR2_MainEngine : public KwAudioProcBase, public KwTransportPosition
{
public:
    static constexpr int numBands = 3;
    static constexpr int numUnitsPerBand = VuVOZIR2_BandEngine::numUnits;
    static constexpr int numModDepRecords = numBands * numUnitsPerBand + 1;
    static constexpr int numLfos = 4;
    static constexpr int numEnvs = 2;
    static constexpr int numModSignals = 10;
    static constexpr int numBandMeters = 6;

    using ModDepRecords = std::array<ModDepData, numModDepRecords>;

    // The records (low units 1-5, mid 1-5, high 1-5, master) belong to the processor and
    // outlive the engine.
    explicit VuVOZIR2_MainEngine (const ModDepRecords& modDepData);
    // An engine with empty modulation records of its own: an owner for units and nodes that
    // run outside a processor.
    VuVOZIR2_MainEngine();
    ~VuVOZIR2_MainEngine() override;

    // Off the audio thread, never during a block.
    void prepareMainEngine (const juce::dsp::ProcessSpec& newSpec);
    // Never during a block (off the audio thread, or on it before a block that starts afresh):
    // every filter, delay line and limiter of the signal's road starts from silence, as after a
    // pause the signal no longer joins on to what they hold. Allocates nothing; the settings,
    // ramps and modulation sources stay.
    void startClean();
    // Audio thread, before a block, for a block that starts where nothing was heard (the
    // instance's first, or the first after a load made while the host called no process): that
    // block starts every ramp of the road (crossover, equaliser, strips, units and their
    // nodes, limiter switch, envelope followers, macros) at the value its setting asks for,
    // where it would otherwise glide there from where it stood, and puts a new effect type's
    // node in at once when it is ready. Afresh, the road's filters, delay lines and limiter and
    // the LFOs start over as well, as in an instance restored before any audio.
    void jumpToSettings (bool afresh) noexcept
    {
        jumpPending = true;
        afreshPending = afreshPending || afresh;
    }
    // Audio thread: mainBlock in place (the input on entry, the output on return).
    void processMainEngine (juce::dsp::AudioBlock<float>& mainBlock, juce::dsp::AudioBlock<float>& sideChainBlock,
                            int numSamples);

    // Any thread: routes the ID to exactly the component that owns it.
    void parameterChanged (const juce::String& parameterID, float plainValue) override;
    // Any thread: the same for the parameter of that index in the parameter table, without
    // looking its ID up.
    void parameterChangedAt (int paramIndex, float plainValue);
    void reset() override;

    // Off the audio thread: starts the engine's node builder (see KwNodeBuilder), which from then
    // on builds every unit's new node as soon as its type is asked for. Without it (no thread could
    // be started) the message thread runs the builder's rounds itself (runDueUnitBuilds).
    void startNodeBuilder();
    // Any thread, the audio thread included (a host may set parameters from it): a unit's type was
    // asked for. A semaphore's post at most, which never waits.
    void wakeNodeBuilder() noexcept { nodeBuilder.wake(); }
    bool hasNodeBuilder() const noexcept { return nodeBuilder.isRunning(); }

    // Message thread: wakes the node builder for a change no one told it of; where no builder
    // thread could be started, runs its rounds here instead. True while a unit's type change is
    // not through yet, so the caller knows to look again soon.
    bool runDueUnitBuilds();
    // Off the audio thread, as a restore ends: builds the node of every unit whose new type no
    // block has taken up yet, so that no change a restore makes waits for the message thread, and
    // marks every unit's type as standing (see VuVOZIR2_FxUnitEng::markRequestStanding).
    void buildRequestedUnitTypes();

    // Audio thread, before each block: whether the host renders offline, where a type change
    // is built as the block takes it up (see VuVOZIR2_FxUnitEng).
    void setRenderingOffline (bool offline) noexcept { renderingOffline = offline; }
    bool isRenderingOffline() const noexcept { return renderingOffline; }
    // Audio thread, before each block, while the host does not say it renders offline: the pace
    // of the blocks as the processor's KwRenderPace tells it (its Pace: the engine lies below the
    // processor and goes by the values' names alone). Blocks that come faster than they last (a
    // render, or a host that plays and hands over a burst of them), and those that have for so
    // long that only a render does, wait for a type change's node the node builder has not placed
    // yet (see waitForDueUnitBuilds).
    template <typename Pace>
    void setBlockPace (Pace pace) noexcept
    {
        static_assert (std::is_enum_v<Pace>);
        blocksComeFast = pace != Pace::live;
        surelyRendering = pace == Pace::render;
    }
    // Audio thread: blocks come fast but the render is not yet sure and not said offline: they may
    // be a burst of playback, which waits a millisecond at most for the node builder, or the first
    // second of a render on a machine that leaves the builder without a core. A unit whose new
    // node is due and not built yet then brings its current node back rather than staying silent
    // until the builder comes round (see VuVOZIR2_FxUnitEng).
    bool holdsUnbuiltChanges() const noexcept { return blocksComeFast && ! surelyRendering && ! renderingOffline; }
    // Audio thread: how long the blocks since the last call waited for the node builder (see
    // KwRenderPace::noteBlockStart).
    std::int64_t takeBuildWaitNs() noexcept { return std::exchange (buildWaitNs, 0); }

    // Band hand-overs from the processor: the mute that results from the mute and solo
    // switches, and a new unit order (a permutation of 0 to 4) taken at the band's next block.
    void setBandMute (int band, bool muted);
    void setBandOrder (int band, const std::array<int, 5>& order);
    bool isBandMuted (int band) const;
    std::array<int, 5> getBandOrder (int band) const;

    // Message thread: the window that shows every modulation level opened or closed. While it
    // is closed, only the sources that a unit slot or the sweep reads are rendered.
    void setModDisplaysOpen (bool open) noexcept { modDisplaysOpen.store (open); }

    const juce::dsp::ProcessSpec& getSpec() const { return spec; }
    // Any thread (the host asks from its own): seconds the output rings on once the input
    // stops, from what the units run now (see KwTailLength). Reads atomics only.
    double getTailLengthSeconds() const noexcept;
    // The limiter's look-ahead while its switch is on, else 0.
    int getLatencySamples() const;
    double getTempo() const noexcept { return tempo; }

    VuVOZIR2_BandEngine& getBand (int band) { return *bands[band]; }
    VuVOZIR2_FxUnitEng& getMasterUnit() { return *masterUnit; }
    const juce::dsp::AudioBlock<float>& getModSignalBuffer() const noexcept { return modSignalBuffer; }
    // Room for what one effect unit needs only within its own block (the dry copies and the
    // modulation channels but the mix; empty before the engine is prepared). The engine's
    // units run one after another on its audio thread, so they all use this one scratch.
    const juce::dsp::AudioBlock<float>& getUnitScratch() const noexcept { return unitScratch; }
    const juce::AudioBuffer<float>& getBandBuffer (int band) const { return bandBuffers[(size_t) band]; }
    const KwLimiter& getLimiter() const noexcept { return limiter; }
    // How late the last block's output came against its input (audio thread, after the block).
    KwLimiterSwitch::Lag getLastOutputLag() const noexcept { return limiterSwitch.getLastLag(); }
    const Kw3BandEQ& getEqualiser() const noexcept { return equaliser; }
    const LfoData& getLfoData (int k) const { return lfoData[(size_t) k]; }
    const EnvData& getEnvData (int k) const { return envData[(size_t) k]; }
    const Kw3BandEQ::Values& getEqValues() const noexcept { return eqValues; }
    float getMacroValue (int k) const { return macroValues[(size_t) k].load(); }
    int getModWindowSel() const noexcept { return modWindowSel.load(); }
    float getLowMidFreq() const noexcept { return lowMidFreq.load(); }
    float getMidHighFreq() const noexcept { return midHighFreq.load(); }
    float getMasterInValue() const noexcept { return masterInValue.load(); }
    float getMasterPanValue() const noexcept { return masterPanValue.load(); }
    float getMasterOutValue() const noexcept { return masterOutValue.load(); }
    bool isLimiterOn() const noexcept { return limiterOn.load(); }
    bool isLimiterResetRequested() const noexcept { return limiterResetRequest.load(); }
    const VuVOZIR2_BandSplitter& getBandSplitter() const noexcept { return bandSplitter; }
    int getModSigInterval() const noexcept { return modSigInterval; }

    // The display feeds. Band peaks: low L/R, mid L/R, high L/R (a one-channel engine gives
    // both channels of a band the same peak).
    KwPeakFeed& getBandLevelFeed() noexcept { return bandLevelFeed; }
    KwModLevelFeed& getModLevelFeed() noexcept { return modLevelFeed; }
    KwSweepFeed& getSweepFeed() noexcept { return sweepFeed; }

    // The ID lists the routing goes by: built once per process, only read afterwards and
    // shared by every engine.
    struct SharedIds;
    const SharedIds& sharedIds;
    const juce::StringArray &eqParamIds, &modSourceParamIds, &xoverParamIds, &masterStripParamIds,
        &bandAndUnitParamIds, &masterUnitParamIds, &lowBandParamIds, &midBandParamIds, &highBandParamIds,
        &macroParamIds;

    std::atomic<bool> latencyChanged { true };

private:
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    explicit VuVOZIR2_MainEngine (std::unique_ptr<ModDepRecords> records);

    struct ParamRouting;
    void route (const ParamRouting& routing, float value);
    void routeMasterStrip (int slot, float value);

    struct Transport
    {
        float position = 0.0f;
        bool playing = false;
    };

    void createParamMap();
    void processChunk (juce::dsp::AudioBlock<float>& mainBlock, juce::dsp::AudioBlock<float>& sideChainBlock, int n);
    void takeJump() noexcept;
    // Audio thread, in a render faster than real time that the host does not call offline: a
    // type change's node is built by the node builder from the moment the type is asked for,
    // usually done long before the audio reaches the node's swap; when it is not, the block
    // waits for the builder (fastRenderBuildWaitMs at most once the node is due in a sure render,
    // fastBlockBuildWaitMs otherwise), so that a unit is silent for as much audio as in playback.
    // Nothing is allocated on this thread.
    void waitForDueUnitBuilds() noexcept;
    // The node builder's round (its own thread): every unit's due or asked-for node.
    KwNodeBuilder::Round runNodeBuilderRound();
    // Every effect unit: the band units in order, then the master unit.
    template <typename Visit>
    void forEachUnit (Visit&& visit)
    {
        for (auto* band : bands)
            for (int unit = 0; unit < numUnitsPerBand; ++unit)
                visit (band->getUnit (unit));
        visit (*masterUnit);
    }
    Transport readTransport();
    void renderModulation (juce::dsp::AudioBlock<float>& mainBlock, juce::dsp::AudioBlock<float>& sideChainBlock,
                           const Transport& transport, int n);
    void feedWaveform (int n);
    void publishBandDisplay (int numChannels, int n) noexcept;
    void publishModLevels (int n) noexcept;

    // Only for an engine built without a processor; declared first so it goes last.
    std::unique_ptr<ModDepRecords> ownRecords;
    juce::OwnedArray<VuVOZIR2_BandEngine> bands;

    VuVOZIR2_BandSplitter bandSplitter;
    std::atomic<float> lowMidFreq { 255.0f }, midHighFreq { 4427.0f };
    std::array<juce::AudioBuffer<float>, numBands> bandBuffers;

    std::atomic<int> modWindowSel { 0 };
    std::atomic<bool> modDisplaysOpen { false };
    std::array<bool, numEnvs> envResting { { true, true } };
    bool waveformFeeding = false;
    bool transportStopped = false;

    std::array<LfoData, numLfos> lfoData;
    std::array<EnvData, numEnvs> envData;
    KwMod2_MacroEngine::MacroValues macroValues {};
    juce::OwnedArray<KwMod2_LfoEngine> lfoEngines;
    juce::OwnedArray<KwMod2_EnvEngine> envEngines;
    std::unique_ptr<KwMod2_MacroEngine> macroEngine;
    juce::HeapBlock<char> modSignalData;
    juce::dsp::AudioBlock<float> modSignalBuffer;
    juce::HeapBlock<char> unitScratchData;
    juce::dsp::AudioBlock<float> unitScratch;

    KwPeakFeed bandLevelFeed;
    KwModLevelFeed modLevelFeed;
    KwSweepFeed sweepFeed;

    std::atomic<float> masterInValue { 0.5f }, masterOutValue { 0.5f }, masterPanValue { 0.5f };
    Ramp masterInGain, masterOutGain, masterPanGainL, masterPanGainR;
    VuVOZIR2_BandEngine::GainLaw masterInGainLaw, masterOutGainLaw;

    std::atomic<bool> limiterOn { false }, limiterResetRequest { false };
    KwLimiter limiter;
    KwLimiterSwitch limiterSwitch { limiter };

    std::unique_ptr<VuVOZIR2_FxUnitEng> masterUnit;
    // Audio thread only.
    bool renderingOffline = false;
    bool blocksComeFast = false, surelyRendering = false;
    bool jumpPending = false, afreshPending = false;
    unsigned int waitRanOutAtRound = ~0u;
    std::int64_t buildWaitNs = 0;
    KwNodeBuilder nodeBuilder { [this] { return runNodeBuilderRound(); } };

    Kw3BandEQ::Values eqValues;
    Kw3BandEQ equaliser { eqValues };

    int modSigCountdown = 0;
    int modSigInterval = 10000;
    juce::Random random;

    bool prepared = false;
    // The prepared rate, for the tail a host may ask for on any thread.
    std::atomic<double> tailSampleRate { 44100.0 };

    JUCE_DECLARE_NON_COPYABLE (VuVOZIR2_MainEngine)
};
