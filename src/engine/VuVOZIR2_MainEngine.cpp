#include "VuVOZIR2_MainEngine.h"

#include "KwEntryLimits.h"
#include "KwTailLength.h"

#include "dsp/KwGain.h"
#include "dsp/KwRealtime.h"
#include "dsp/KwWritablePages.h"
#include "params/VuVOZIR2_ParamProfile.h"

#include <chrono>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

namespace
{
// Master strip ramp length, 1.5 ms.
constexpr float masterRampSeconds = 0.0015f;
// Modulation levels are published every 40 ms of audio.
constexpr float modLevelSeconds = 0.04f;
// Offset that makes the first level differ from its previous content on practically every
// update, so its listeners hear about it even while the LFO stands still.
constexpr float modLevelJitter = 0.000001f;

const char* const bandWords[] = { "low_", "mid_", "high_" };
const char* const stripWords[] = { "lim", "mute", "solo", "byp", "in", "wid", "pan", "out" };
const char* const lfoWords[] = { "_wave", "_rate", "_sync", "_ph", "_inv", "_offst",
                                 "_jit",  "_squ",  "_sat",  "_wid", "_smth" };
const char* const envWords[] = { "_hp", "_lp", "_atk", "_rel", "_gain", "_smth", "_amp", "_delay", "_inv", "_sc" };

// One loop instead of a copy and two additions over the block: a small block's three calls
// cost more in their set-up than in their arithmetic.
void sumBands (float* __restrict out, const float* __restrict low, const float* __restrict mid,
               const float* __restrict high, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = (low[i] + mid[i]) + high[i];
}

// The unit controls in the order of the lists: on, type, mix, then knob and button pairs.
const int unitListSlots[] = { 9, 10, 8, 0, 4, 1, 5, 2, 6, 3, 7 };

// The master strip's controls, in the order of the words of their IDs.
enum MasterStripSlot
{
    masterLimit,
    masterMute,
    masterBypass,
    masterInput,
    masterPan,
    masterOutput,
};
const char* const masterStripWords[] = { "lim", "mute", "byp", "in", "pan", "out" };

// A block made on a heap block holds its channels one after another.
void mapBlockPages (const juce::dsp::AudioBlock<float>& block)
{
    if (block.getNumChannels() > 0)
        kw::mapPagesForWriting (block.getChannelPointer (0), block.getNumChannels() * block.getNumSamples() * sizeof (float));
}
} // namespace

// Where one ID goes: to a target, to one of the engine's own values, or nowhere.
struct VuVOZIR2_MainEngine::ParamRouting
{
    enum class Route
    {
        band,
        masterUnit,
        lfo,
        env,
        macro,
        masterStrip,
        equaliser,
    };

    // owner: the band, LFO or follower; slot: the strip index (unit -1), the unit's control
    // slot, or the position in the owner's list.
    struct Target
    {
        Route route;
        int owner;
        int unit;
        int slot;
    };

    enum class Kind
    {
        none,
        target,
        lowMidFrequency,
        midHighFrequency,
        modWindow,
    };

    Kind kind = Kind::none;
    Target target {};
};

// Where every routed ID goes, found in one look-up instead of a search through the lists:
// every parameter passes here at start-up and with every change.
struct VuVOZIR2_MainEngine::SharedIds
{
    using Route = ParamRouting::Route;
    using Target = ParamRouting::Target;
    using Routing = ParamRouting;

    SharedIds();

    Routing resolve (const juce::String& id) const;

    juce::StringArray eq, modSource, xover, masterStrip, bandAndUnit, masterUnit, lowBand, midBand, highBand, macro;
    std::unordered_map<juce::String, Target> targets;
    // The routing of every parameter by its index, resolved once: every parameter passes here
    // at start-up and with every change, and an ID's look-up hashes the whole string.
    std::vector<Routing> byParamIndex;

    static const SharedIds& get()
    {
        static const auto& ids = *new SharedIds();
        return ids;
    }
};

VuVOZIR2_MainEngine::SharedIds::SharedIds()
{
    auto add = [this] (juce::StringArray& list, const juce::String& id, Target target) {
        list.add (id);
        targets.emplace (id, target);
    };

    for (int n = 1; n <= numLfos; ++n)
    {
        for (int k = 0; k < LfoData::numParameters; ++k)
            add (modSource, "lfo_unit" + juce::String (n) + lfoWords[k], { Route::lfo, n - 1, -1, k });
        if (n <= numEnvs)
            for (int k = 0; k < EnvData::numParameters; ++k)
                add (modSource, "env_unit" + juce::String (n) + envWords[k], { Route::env, n - 1, -1, k });
        if (n == 1)
            for (int m = 1; m <= KwMod2_MacroEngine::numMacros; ++m)
                add (modSource, "macro" + juce::String (m), { Route::macro, m - 1, -1, 0 });
    }

    xover = juce::StringArray ("xover_lowmid", "xover_midhigh");

    for (int k = 0; k < (int) std::size (masterStripWords); ++k)
        add (masterStrip, juce::String ("master_bandctrl_") + masterStripWords[k], { Route::masterStrip, 0, -1, k });

    auto addUnit = [&add] (juce::StringArray& list, const juce::String& prefix, Route route, int band, int unit) {
        for (auto slot : unitListSlots)
            add (list, prefix + VuVOZIR2_FxUnitEng::paramSlotSuffixes[slot], { route, band, unit, slot });
    };

    addUnit (masterUnit, "master_fx_", Route::masterUnit, 3, 0);

    juce::StringArray* bandLists[] = { &lowBand, &midBand, &highBand };
    for (int b = 0; b < numBands; ++b)
        for (int k = 0; k < VuVOZIR2_BandEngine::numStripParams; ++k)
            add (*bandLists[b], juce::String (bandWords[b]) + "bandctrl_" + stripWords[k], { Route::band, b, -1, k });
    for (int u = 1; u <= numUnitsPerBand; ++u)
        for (int b = 0; b < numBands; ++b)
            addUnit (*bandLists[b], juce::String (bandWords[b]) + "unit" + juce::String (u) + "_", Route::band, b, u - 1);

    for (auto* list : { &masterUnit, &lowBand, &midBand, &highBand })
        bandAndUnit.addArray (*list);

    macro = juce::StringArray ("macro1", "macro2", "macro3", "macro4");

    const char* const eqWords[] = { "eq_low_freq", "eq_low_gain", "eq_mid_freq", "eq_mid_gain", "eq_high_freq",
                                    "eq_high_gain", "eq_onoff" };
    for (int k = 0; k < (int) std::size (eqWords); ++k)
        add (eq, eqWords[k], { Route::equaliser, 0, -1, k });

    const auto& ids = VuVOZIR2_ParamProfile::shared().paramIds;
    byParamIndex.reserve ((size_t) ids.size());
    for (const auto& id : ids)
        byParamIndex.push_back (resolve (id));
}

VuVOZIR2_MainEngine::SharedIds::Routing VuVOZIR2_MainEngine::SharedIds::resolve (const juce::String& id) const
{
    using Kind = Routing::Kind;
    if (const auto found = targets.find (id); found != targets.end())
        return { Kind::target, found->second };
    if (id == xover[0])
        return { Kind::lowMidFrequency, {} };
    if (id == xover[1])
        return { Kind::midHighFrequency, {} };
    if (id == "mod_wndwsel")
        return { Kind::modWindow, {} };
    return {};
}

//==============================================================================
VuVOZIR2_MainEngine::VuVOZIR2_MainEngine (const ModDepRecords& modDepData)
    : sharedIds (SharedIds::get()),
      eqParamIds (sharedIds.eq),
      modSourceParamIds (sharedIds.modSource),
      xoverParamIds (sharedIds.xover),
      masterStripParamIds (sharedIds.masterStrip),
      bandAndUnitParamIds (sharedIds.bandAndUnit),
      masterUnitParamIds (sharedIds.masterUnit),
      lowBandParamIds (sharedIds.lowBand),
      midBandParamIds (sharedIds.midBand),
      highBandParamIds (sharedIds.highBand),
      macroParamIds (sharedIds.macro)
{
    random.setSeedRandomly();

    for (int b = 0; b < numBands; ++b)
    {
        const auto first = (size_t) (b * numUnitsPerBand);
        bands.add (new VuVOZIR2_BandEngine (b, modDepData[first], modDepData[first + 1], modDepData[first + 2],
                                            modDepData[first + 3], modDepData[first + 4], *this));
    }

    for (int k = 0; k < numLfos; ++k)
        lfoEngines.add (new KwMod2_LfoEngine (lfoData[(size_t) k], k));

    for (int e = 0; e < numEnvs; ++e)
        envEngines.add (new KwMod2_EnvEngine (envData[(size_t) e], e));

    macroEngine = std::make_unique<KwMod2_MacroEngine> (&macroValues);
    masterUnit = std::make_unique<VuVOZIR2_FxUnitEng> (3, 0, modDepData[numModDepRecords - 1], *this);

    for (auto* ramp : { &masterInGain, &masterOutGain, &masterPanGainL, &masterPanGainR })
        ramp->setCurrentAndTargetValue (1.0f);

    createParamMap();
}

VuVOZIR2_MainEngine::VuVOZIR2_MainEngine()
    : VuVOZIR2_MainEngine (std::make_unique<ModDepRecords>())
{
}

VuVOZIR2_MainEngine::VuVOZIR2_MainEngine (std::unique_ptr<ModDepRecords> records)
    : VuVOZIR2_MainEngine (*records)
{
    // The units refer to the records, which stay where they are while the pointer moves.
    ownRecords = std::move (records);
}

VuVOZIR2_MainEngine::~VuVOZIR2_MainEngine()
{
    // The builder's round reaches into every unit.
    nodeBuilder.stop();
    bands.clear (true);
}

//==============================================================================
void VuVOZIR2_MainEngine::createParamMap()
{
    for (int k = 0; k < numLfos; ++k)
        lfoData[(size_t) k].createParamMap (k);
    for (int e = 0; e < numEnvs; ++e)
        envData[(size_t) e].createParamMap (e);
}

void VuVOZIR2_MainEngine::parameterChanged (const juce::String& id, float value)
{
    route (sharedIds.resolve (id), value);
}

void VuVOZIR2_MainEngine::parameterChangedAt (int paramIndex, float value)
{
    if (juce::isPositiveAndBelow (paramIndex, (int) sharedIds.byParamIndex.size()))
        route (sharedIds.byParamIndex[(size_t) paramIndex], value);
}

void VuVOZIR2_MainEngine::route (const ParamRouting& routing, float value)
{
    using Route = SharedIds::Route;
    using Kind = SharedIds::Routing::Kind;
    switch (routing.kind)
    {
        case Kind::none:
            return;
        case Kind::lowMidFrequency:
            lowMidFreq.exchange (VuVOZIR2_BandSplitter::lowMidFrequency (value));
            return;
        case Kind::midHighFrequency:
            midHighFreq.exchange (VuVOZIR2_BandSplitter::midHighFrequency (value));
            return;
        case Kind::modWindow:
            modWindowSel.exchange (std::isfinite (value) ? (int) juce::jlimit (-1.0f, 1000.0f, value) : 0);
            return;
        case Kind::target:
            break;
    }

    const auto& target = routing.target;
    switch (target.route)
    {
        case Route::band:
            if (target.unit < 0)
                bands[target.owner]->setStripValue (target.slot, value);
            else
                bands[target.owner]->getUnit (target.unit).setParamSlot (target.slot, value);
            return;
        case Route::masterUnit:
            masterUnit->setParamSlot (target.slot, value);
            return;
        case Route::lfo:
            lfoData[(size_t) target.owner].store (target.slot, value);
            return;
        case Route::env:
            envData[(size_t) target.owner].store (target.slot, value);
            return;
        case Route::macro:
            macroValues[(size_t) target.owner].exchange (value);
            return;
        case Route::masterStrip:
            routeMasterStrip (target.slot, value);
            return;
        case Route::equaliser:
            eqValues.set (target.slot, value);
            return;
    }
}

void VuVOZIR2_MainEngine::routeMasterStrip (int slot, float value)
{
    // The master mute and bypass have no stage here.
    switch (slot)
    {
        case masterLimit:
        {
            const bool on = value > 0.0f;
            limiterOn.exchange (on);
            latencyChanged.exchange (true);
            if (! on)
                limiterResetRequest.exchange (true);
            break;
        }
        case masterInput: masterInValue.exchange (value); break;
        case masterPan: masterPanValue.exchange (value); break;
        case masterOutput: masterOutValue.exchange (value); break;
        case masterMute:
        case masterBypass:
        default: break;
    }
}

//==============================================================================
void VuVOZIR2_MainEngine::setBandMute (int band, bool muted)
{
    if (juce::isPositiveAndBelow (band, numBands))
        bands[band]->effectiveMute.exchange (muted);
}

void VuVOZIR2_MainEngine::setBandOrder (int band, const std::array<int, 5>& order)
{
    if (juce::isPositiveAndBelow (band, numBands))
        bands[band]->setPendingFxOrder (order);
}

bool VuVOZIR2_MainEngine::isBandMuted (int band) const
{
    return juce::isPositiveAndBelow (band, numBands) && bands[band]->effectiveMute.load();
}

std::array<int, 5> VuVOZIR2_MainEngine::getBandOrder (int band) const
{
    if (! juce::isPositiveAndBelow (band, numBands))
        return { 0, 1, 2, 3, 4 };
    return bands[band]->getLatestFxOrder();
}

int VuVOZIR2_MainEngine::getLatencySamples() const
{
    return limiterOn.load() ? limiter.getLatencySamples() : 0;
}

//==============================================================================
double VuVOZIR2_MainEngine::getTailLengthSeconds() const noexcept
{
    const auto rate = tailSampleRate.load();
    double longest = masterUnit->getTailSeconds (rate);
    for (auto* band : bands)
        for (int unit = 0; unit < VuVOZIR2_BandEngine::numUnits; ++unit)
            longest = juce::jmax (longest, band->getUnit (unit).getTailSeconds (rate));
    return kw::tail::pluginSeconds (longest);
}

void VuVOZIR2_MainEngine::prepareMainEngine (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    if (spec.sampleRate > 0.0)
        tailSampleRate.store (spec.sampleRate);
    const int maxBlock = juce::jmax (1, (int) spec.maximumBlockSize);
    const int numChannels = (int) spec.numChannels;
    spec.maximumBlockSize = (juce::uint32) maxBlock;

    bandSplitter.prepare (spec);
    equaliser.prepare (spec);

    unitScratch = juce::dsp::AudioBlock<float> (unitScratchData, (size_t) VuVOZIR2_FxUnitEng::numScratchChannels,
                                                (size_t) maxBlock);
    mapBlockPages (unitScratch);
    unitScratch.clear();
    masterUnit->prepare (spec, unitScratch);
    for (auto* band : bands)
        band->prepare (spec);

    sweepFeed.restartCount();

    modSignalBuffer = juce::dsp::AudioBlock<float> (modSignalData, (size_t) numModSignals, (size_t) maxBlock);
    mapBlockPages (modSignalBuffer);
    modSignalBuffer.clear();
    // The storage moved, so every unit gets its view again.
    masterUnit->modSources = modSignalBuffer;
    for (auto* band : bands)
        for (int u = 0; u < numUnitsPerBand; ++u)
            band->getUnit (u).modSources = modSignalBuffer;

    for (auto* lfo : lfoEngines)
        lfo->prepare (spec);
    for (auto* env : envEngines)
        env->prepare (spec);
    macroEngine->prepare (spec);

    limiter.prepare (spec);
    limiterSwitch.prepare (spec, limiterOn.load());

    for (auto& buffer : bandBuffers)
        buffer.setSize (numChannels, maxBlock, false, false, false);

    const int masterSteps = (int) std::floor ((double) masterRampSeconds * spec.sampleRate);
    for (auto* ramp : { &masterInGain, &masterOutGain, &masterPanGainL, &masterPanGainR })
        ramp->reset (masterSteps);

    // 0.04 as a float times the rate, truncated: 1763 at 44.1 kHz, 1919 at 48 kHz.
    modSigInterval = (int) ((double) modLevelSeconds * spec.sampleRate);

    prepared = numChannels > 0;
    // A new rate changes the look-ahead in samples; the processor reads it again.
    latencyChanged.exchange (true);

    reset();
}

void VuVOZIR2_MainEngine::startNodeBuilder()
{
    nodeBuilder.start();
}

bool VuVOZIR2_MainEngine::runDueUnitBuilds()
{
    if (nodeBuilder.isRunning())
    {
        // A change a block took up while another thread held its unit found no node ready, and
        // a block in real time wakes no one.
        bool due = false;
        forEachUnit ([&due] (const VuVOZIR2_FxUnitEng& unit) { due = due || unit.isBuildDue(); });
        if (due)
            nodeBuilder.wake();
    }
    else
    {
        // No builder thread could be started, and a thread for each build would fail as well:
        // the builder's rounds run here, until one builds nothing more.
        while (runNodeBuilderRound() == KwNodeBuilder::Round::built)
        {
        }
    }

    bool waiting = false;
    forEachUnit ([&waiting] (const VuVOZIR2_FxUnitEng& unit) { waiting = waiting || unit.isTypeChangeWaiting(); });
    return waiting;
}

KwNodeBuilder::Round VuVOZIR2_MainEngine::runNodeBuilderRound()
{
    bool built = false, due = false, pending = false;
    forEachUnit ([&] (VuVOZIR2_FxUnitEng& unit) {
        built = unit.serveNodeBuilder() || built;
        due = due || unit.isBuildDue();
        pending = pending || unit.needsNodeBuilder();
    });

    // A block took a change up during the round: its build can be claimed at once.
    if (built || due)
        return KwNodeBuilder::Round::built;
    return pending ? KwNodeBuilder::Round::pending : KwNodeBuilder::Round::idle;
}

void VuVOZIR2_MainEngine::buildRequestedUnitTypes()
{
    forEachUnit ([] (VuVOZIR2_FxUnitEng& unit)
                 {
                     unit.buildRequestedType();
                     unit.markRequestStanding();
                 });
}

void VuVOZIR2_MainEngine::startClean()
{
    bandSplitter.reset();
    for (auto* band : bands)
        band->reset();
    masterUnit->reset();
    equaliser.reset();
    limiter.reset();
    reset();
}

void VuVOZIR2_MainEngine::reset()
{
    for (auto& buffer : bandBuffers)
        buffer.clear();
}

//==============================================================================
void VuVOZIR2_MainEngine::processMainEngine (juce::dsp::AudioBlock<float>& mainBlock,
                                             juce::dsp::AudioBlock<float>& sideChainBlock, int numSamples)
{
    const int total = juce::jmin (numSamples, (int) mainBlock.getNumSamples());
    if (! prepared || total <= 0 || mainBlock.getNumChannels() == 0)
        return;

    // Two channels at most, and no more than the buffers were prepared for.
    const auto numChannels =
        juce::jmin (mainBlock.getNumChannels(), (size_t) 2, (size_t) bandBuffers[0].getNumChannels());
    auto main = mainBlock.getSubsetChannelBlock (0, numChannels);
    const int maxBlock = (int) spec.maximumBlockSize;
    const bool hasSideChain =
        sideChainBlock.getNumChannels() > 0 && (int) sideChainBlock.getNumSamples() >= total;

    // Longer blocks than prepared for run as several blocks rather than overrunning a buffer.
    for (int start = 0; start < total; start += maxBlock)
    {
        const int n = juce::jmin (maxBlock, total - start);
        auto mainPiece = main.getSubBlock ((size_t) start, (size_t) n);
        auto sidePiece = hasSideChain ? sideChainBlock.getSubBlock ((size_t) start, (size_t) n)
                                      : juce::dsp::AudioBlock<float>();
        processChunk (mainPiece, sidePiece, n);
    }
}

void VuVOZIR2_MainEngine::processChunk (juce::dsp::AudioBlock<float>& mainBlock,
                                        juce::dsp::AudioBlock<float>& sideChainBlock, int n)
{
    const int numChannels = (int) mainBlock.getNumChannels();

    // 1. Master strip targets.
    masterInGainLaw.retarget (masterInGain, masterInValue.load());
    masterOutGainLaw.retarget (masterOutGain, masterOutValue.load());
    const auto [panL, panR] = VuVOZIR2_BandEngine::panGains (masterPanValue.load());
    masterPanGainL.setTargetValue (panL);
    masterPanGainR.setTargetValue (panR);

    if (jumpPending)
        takeJump();

    if (blocksComeFast && ! renderingOffline)
        waitForDueUnitBuilds();

    // 2. Transport and tempo.
    const auto transport = readTransport();

    // 3. Modulation signals, from the input as it enters the engine.
    renderModulation (mainBlock, sideChainBlock, transport, n);

    // 4. Waveform sweep.
    feedWaveform (n);

    // 5. Master input gain.
    kw::kwdsp::applyGain (mainBlock, masterInGain);

    // 6. Three-band split.
    bandSplitter.process (mainBlock, bandBuffers[0], bandBuffers[1], bandBuffers[2], lowMidFreq.load(),
                          midHighFreq.load(), n);

    // 7. The first playing block after a stop starts the bands and the master unit afresh.
    if (transport.playing && transportStopped)
    {
        for (auto* band : bands)
            band->reset();
        masterUnit->reset();
        transportStopped = false;
    }

    // 8. Band strips. A band whose whole block is its settled units' fixed mixes hands them over
    // instead of running its strip.
    for (int b = 0; b < numBands; ++b)
    {
        juce::dsp::AudioBlock<float> bandBlock (bandBuffers[(size_t) b].getArrayOfWritePointers(),
                                                (size_t) numChannels, (size_t) n);
        if (const auto* mixes = numChannels == 2 ? bands[b]->foldBlock (n) : nullptr)
            VuVOZIR2_FxUnitEng::applySeriesMix (bandBlock, *mixes);
        else
            bands[b]->process (juce::dsp::ProcessContextReplacing<float> (bandBlock));
    }

    // 9. Sum, low plus mid first, then high.
    for (int ch = 0; ch < numChannels; ++ch)
        sumBands (mainBlock.getChannelPointer ((size_t) ch), bandBuffers[0].getReadPointer (ch),
                  bandBuffers[1].getReadPointer (ch), bandBuffers[2].getReadPointer (ch), n);

    const juce::dsp::ProcessContextReplacing<float> mainContext (mainBlock);

    // 10. Master unit; 11. equaliser.
    if (VuVOZIR2_FxUnitEng::FixedPass pass; masterUnit->takeFixedPass (n, pass))
        VuVOZIR2_FxUnitEng::applyFixedPasses (mainBlock, &pass, 1);
    else
        masterUnit->process (mainContext);
    equaliser.process (mainContext);

    // 12. Master pan: a single channel gets the left gain only.
    auto left = mainBlock.getSingleChannelBlock (0);
    kw::kwdsp::applyGain (left, masterPanGainL);
    if (numChannels == 2)
    {
        auto right = mainBlock.getSingleChannelBlock (1);
        kw::kwdsp::applyGain (right, masterPanGainR);
    }

    // 13. Master output gain.
    kw::kwdsp::applyGain (mainBlock, masterOutGain);

    // 14. Limiter, crossfaded in and out by its switch, which also resets it once it has
    // faded out after being switched off.
    const bool limiterSwitchedOn = limiterOn.load();
    if (! limiterSwitchedOn && limiterResetRequest.load())
        limiterResetRequest.exchange (false);
    limiterSwitch.process (mainBlock, limiterSwitchedOn);

    // 15. Band meters; 16. 17. modulation levels.
    publishBandDisplay (numChannels, n);
    publishModLevels (n);
}

void VuVOZIR2_MainEngine::takeJump() noexcept
{
    jumpPending = false;

    for (auto* ramp : { &masterInGain, &masterOutGain, &masterPanGainL, &masterPanGainR })
        ramp->setCurrentAndTargetValue (ramp->getTargetValue());

    bandSplitter.jumpTo (lowMidFreq.load(), midHighFreq.load());
    equaliser.jumpToSettings();
    for (auto* env : envEngines)
        env->jumpToSettings();
    macroEngine->jumpToSettings();
    limiterSwitch.jumpTo (limiterOn.load());
    for (auto* band : bands)
        band->jumpToSettingsNextBlock();
    masterUnit->jumpToSettingsNextBlock();

    if (! std::exchange (afreshPending, false))
        return;

    // What the road holds belongs to the signal of before; a fresh instance holds nothing, and
    // its LFOs start at their start.
    startClean();
    for (auto* lfo : lfoEngines)
        lfo->reset();
    for (auto* env : envEngines)
        env->restart();
}

void VuVOZIR2_MainEngine::waitForDueUnitBuilds() noexcept
{
    // A unit whose new node should go in now; and one whose change a block has taken up before
    // the builder has its node, which is due within the 80 ms of audio a fast render goes
    // through in a few milliseconds.
    const auto anyDueNow = [this] {
        bool due = false;
        forEachUnit ([&due] (const VuVOZIR2_FxUnitEng& unit) { due = due || unit.isBuildDueNow(); });
        return due;
    };
    const auto anyUnbuilt = [this] {
        bool unbuilt = false;
        forEachUnit ([&unbuilt] (const VuVOZIR2_FxUnitEng& unit) { unbuilt = unbuilt || unit.isBuildOutstanding(); });
        return unbuilt;
    };

    // Without the builder nothing waits: the message thread, which builds then, is the host's to
    // hold. Only a sure render waits long, and only for a node due now; a builder that did not come
    // round in its last long wait is not waited for so again until it has. Every other block that
    // comes fast waits a millisecond at most: it may be a burst of playback. Such a block waits
    // also before the node is due: asleep, it leaves its core to the builder, and a render that is
    // not yet sure gets its nodes in on time as playback does, on a machine that runs other work.
    if (! nodeBuilder.isRunning())
        return;
    const bool sureAndDue = surelyRendering && anyDueNow() && nodeBuilder.roundsRun() != waitRanOutAtRound;
    if (! sureAndDue && ! anyUnbuilt())
        return;

    const auto limit = std::chrono::milliseconds (sureAndDue ? kwvst2::limits::fastRenderBuildWaitMs
                                                             : kwvst2::limits::fastBlockBuildWaitMs);

    // Not real time: the host renders faster than the audio lasts.
#if KW_REALTIME_SANITIZER
    const __rtsan::ScopedDisabler fastRender;
#endif

    nodeBuilder.wake();
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + limit;
    for (;;)
    {
        // Counted before the look: a round that places the node after it ends the sleep at once.
        const auto seen = nodeBuilder.roundsRun();
        if (! (sureAndDue ? anyDueNow() : anyUnbuilt()))
            break;
        if (! nodeBuilder.waitForRoundAfter (seen, end))
        {
            if (sureAndDue)
                waitRanOutAtRound = seen;
            break;
        }
    }
    buildWaitNs += std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now() - start).count();
}

VuVOZIR2_MainEngine::Transport VuVOZIR2_MainEngine::readTransport()
{
    Transport transport;
    auto* head = getPlayHead();

    if (head == nullptr)
    {
        // Without a play head the block counts as stopped; tempo and position stay.
        transportStopped = true;
        return transport;
    }

    double hostTempo = 120.0;
    if (const auto info = head->getPosition())
    {
        if (const auto bpm = info->getBpm())
            hostTempo = *bpm;
        if (const auto ppq = info->getPpqPosition())
            transport.position = (float) *ppq;
        transport.playing = info->getIsPlaying();
    }

    hostPpqPosition.store (transport.playing ? transport.position : -1.0f, std::memory_order_release);

    const auto t = (float) hostTempo;
    if (t > 0.0f && std::isfinite (t) && (double) t != tempo)
    {
        tempo = (double) t;
        for (auto* band : bands)
            for (int u = 0; u < numUnitsPerBand; ++u)
                band->getUnit (u).setHostTempo (t);
        masterUnit->setHostTempo (t);
        for (auto* lfo : lfoEngines)
            lfo->setBpm (t);
    }

    if (! transport.playing)
        transportStopped = true;

    return transport;
}

void VuVOZIR2_MainEngine::renderModulation (juce::dsp::AudioBlock<float>& mainBlock,
                                            juce::dsp::AudioBlock<float>& sideChainBlock, const Transport& transport,
                                            int n)
{
    // Who reads which source this block: the slots of the units that run, the open window's
    // modulation bars (all sources) and the sweep (its selected source). Each unit keeps what
    // it was asked here for its block, so no slot can read a channel that was not rendered.
    std::uint32_t reading = 0, assigned = 0;
    forEachUnit ([&] (VuVOZIR2_FxUnitEng& unit) {
        const auto readers = unit.latchModReaders();
        reading |= readers.reading;
        assigned |= readers.assigned;
    });

    if (modDisplaysOpen.load())
        reading = assigned = ~0u;

    if (sweepFeed.feedEnabled.load())
    {
        const int selected = modWindowSel.load();
        if (juce::isPositiveAndBelow (selected, numLfos + numEnvs))
            reading |= 1u << selected;
    }

    // An unread LFO moves its phase (and its random draws) on by calculation, so it is exactly
    // where it would have been when something reads it again; tempo-locked ones stay on the beat.
    for (int k = 0; k < numLfos; ++k)
    {
        auto& lfo = *lfoEngines[k];

        if ((reading & (1u << k)) != 0 || lfo.needsEveryBlock())
        {
            auto out = modSignalBuffer.getSingleChannelBlock ((size_t) k).getSubBlock (0, (size_t) n);
            lfo.processBlock (out, transport.position, transport.playing, n);
        }
        else
        {
            lfo.keepTime (transport.position, transport.playing, n);
        }
    }

    // An envelope follower runs while any slot names it, even one of a unit that is off, so that
    // switching a unit on finds it following. Unnamed, it rests, and it starts again from rest
    // when it is next named: its level is a matter of the last half second of input at most.
    for (int e = 0; e < numEnvs; ++e)
    {
        const auto bit = 1u << (numLfos + e);

        if (((reading | assigned) & bit) == 0)
        {
            envResting[(size_t) e] = true;
            continue;
        }

        if (envResting[(size_t) e])
        {
            envEngines[e]->restart();
            envResting[(size_t) e] = false;
        }

        auto out = modSignalBuffer.getSingleChannelBlock ((size_t) (numLfos + e)).getSubBlock (0, (size_t) n);
        envEngines[e]->processBlock (out, mainBlock, sideChainBlock, transport.position, transport.playing, n);
    }

    auto macros = modSignalBuffer.getSubsetChannelBlock ((size_t) (numLfos + numEnvs), KwMod2_MacroEngine::numMacros)
                      .getSubBlock (0, (size_t) n);
    macroEngine->processBlock (macros, transport.position, transport.playing, n);
}

void VuVOZIR2_MainEngine::feedWaveform (int n)
{
    if (! sweepFeed.feedEnabled.load())
        return;

    const int selected = modWindowSel.load();
    if (juce::isPositiveAndBelow (selected, numLfos + numEnvs))
    {
        sweepFeed.push (modSignalBuffer.getChannelPointer ((size_t) selected), n);
        waveformFeeding = true;
    }
    else if (waveformFeeding)
    {
        // One silent block, so the sweep does not stand still on the last value.
        sweepFeed.pushSilence();
        waveformFeeding = false;
    }
}

//==============================================================================
void VuVOZIR2_MainEngine::publishBandDisplay (int numChannels, int n) noexcept
{
    if (! bandLevelFeed.isRead())
        return;

    for (int b = 0; b < numBands; ++b)
    {
        const auto& buffer = bandBuffers[(size_t) b];
        // A one-channel engine shows the same signal on both meters of a band.
        const float left = buffer.getMagnitude (0, 0, n);
        const float right = numChannels == 2 ? buffer.getMagnitude (1, 0, n) : left;
        bandLevelFeed.add (2 * b, left, n);
        bandLevelFeed.add (2 * b + 1, right, n);
    }
}

void VuVOZIR2_MainEngine::publishModLevels (int n) noexcept
{
    const float r = random.nextFloat();

    modSigCountdown -= n;
    if (modSigCountdown > 0)
        return;

    for (int k = numModSignals - 1; k >= 1; --k)
        modLevelFeed.store (k, juce::FloatVectorOperations::findMaximum (modSignalBuffer.getChannelPointer ((size_t) k), n));

    const float first = juce::FloatVectorOperations::findMaximum (modSignalBuffer.getChannelPointer (0), n);
    modLevelFeed.store (0, juce::jmax (0.0f, first - r * modLevelJitter));
    modLevelFeed.publish();
    modSigCountdown = modSigInterval;
}

