#include "VuVOZIR2_FxUnitEng.h"

#include "KwTailLength.h"

#include "dsp/KwGain.h"
#include "dsp/KwRealtime.h"
#include "dsp/KwSeriesMix.h"
#include "dsp/KwWideVectors.h"

#include "ModDepData.h"
#include "VuVOZIR2_MainEngine.h"
#include "fxnodes/KwFxNodeFactory.h"
#include "fxnodes/KwFxNode_None.h"
#include "params/VuVOZIR2_ParamProfile.h"

#include <cmath>
#include <exception>
#include <utility>

namespace
{
// Output factor of the empty effect, so an empty unit at mix 0.5 is close to unity.
constexpr float emptyEffectGain = 0.82f;
// The fade that brings a unit's current node back while its new node is late, and takes it out
// again once the node is built: as short as a switch's, since it only stands in for silence.
constexpr double holdFadeSeconds = 0.005;
// Exponent of the dry/wet power law.
constexpr float mixLawExponent = 0.7f;
// Modulated mix stays strictly inside (0, 1).
constexpr float modulatedMixMin = 1.0e-5f;
constexpr float modulatedMixMax = 0.999999f;

constexpr int numParamSlots = VuVOZIR2_FxUnitEng::numParamSlots;
constexpr int mixSlot = 8;
constexpr int onOffSlot = 9;
constexpr int fxTypeSlot = 10;

// A node from the build, or nothing when it could not be built: memory ran out (or a library
// gave up), and an exception leaving the builder's thread would end the process.
template <typename Build>
std::unique_ptr<KwFxUnitProcBase> nodeOrNothing (Build&& build) noexcept
{
    try
    {
        return build();
    }
    catch (const std::exception&)
    {
        return {};
    }
}
} // namespace

VuVOZIR2_FxUnitEng::VuVOZIR2_FxUnitEng (int band, int unit, const ModDepData& modDeps, VuVOZIR2_MainEngine& engine)
    : bandIndex (band),
      unitIndex (unit),
      modDepData (modDeps),
      mainEngine (engine),
      nodeFactory (KwFxNodeFactory::createNode)
{
    for (auto& value : paramValues)
        value.store (0.0f);

    dryGain.setCurrentAndTargetValue (0.5f);
    wetGain.setCurrentAndTargetValue (0.5f);
    onGain.setCurrentAndTargetValue (0.0f);
    offGain.setCurrentAndTargetValue (0.0f);
    typeFadeGain.setCurrentAndTargetValue (1.0f);

    activeNode = std::make_unique<KwFxNode_None>();
    stagedNode = std::make_unique<KwFxNode_None>();
    activeNode->mainEngine = &mainEngine;
    stagedNode->mainEngine = &mainEngine;
}

VuVOZIR2_FxUnitEng::~VuVOZIR2_FxUnitEng()
{
    const juce::ScopedLock lock (unitLock);
    const juce::ScopedLock slot (stagedLock);
    stagedNode.reset();
    activeNode.reset();
}

void VuVOZIR2_FxUnitEng::setNodeFactory (NodeFactory newFactory)
{
    const juce::ScopedLock lock (unitLock);
    nodeFactory = newFactory != nullptr ? std::move (newFactory) : NodeFactory (KwFxNodeFactory::createNode);
}

//==============================================================================
const char* const VuVOZIR2_FxUnitEng::paramSlotSuffixes[numParamSlots] = {
    "knob1", "knob2", "knob3", "knob4", "button1", "button2", "button3", "button4", "slider", "onoff", "fxtype"
};

namespace
{
// The slot of every control ID of every unit, keyed by the full ID; the unit is told apart by
// its band and unit numbers beside the slot. Built once per process, only read afterwards.
struct UnitSlot
{
    int band, unit, slot;
};

const std::unordered_map<juce::String, UnitSlot>& unitSlots()
{
    static const auto& table = *new auto ([] {
        std::unordered_map<juce::String, UnitSlot> made;
        for (int band = 0; band <= 3; ++band)
            for (int unit = 0; unit < (band < 3 ? 5 : 1); ++unit)
            {
                const auto prefix = VuVOZIR2_ParamProfile::unitPrefix (band, unit);
                for (int slot = 0; slot < numParamSlots; ++slot)
                    made.emplace (prefix + VuVOZIR2_FxUnitEng::paramSlotSuffixes[slot], UnitSlot { band, unit, slot });
            }
        return made;
    }());
    return table;
}
} // namespace

void VuVOZIR2_FxUnitEng::parameterChanged (const juce::String& parameterID, float plainValue)
{
    const auto& table = unitSlots();
    const auto found = table.find (parameterID);

    // The master unit answers to its own IDs whatever unit number it was given.
    if (found == table.end() || found->second.band != juce::jmin (bandIndex, 3)
        || (bandIndex < 3 && found->second.unit != unitIndex))
        return;

    setParamSlot (found->second.slot, plainValue);
}

void VuVOZIR2_FxUnitEng::setParamSlot (int slot, float plainValue)
{
    if (slot < 0)
        return;

    if (slot < mixSlot)
        paramValues[(size_t) slot].exchange (plainValue);
    else if (slot == mixSlot)
        mixValue.exchange (plainValue);
    else if (slot == onOffSlot)
        unitOn.exchange (plainValue > 0.0f); // the ramps follow on the audio thread
    else if (slot == fxTypeSlot)
    {
        // Before the type: a block that reads the new type never reads it as standing.
        requestStands.store (false);
        requestedFxType.exchange (KwFxNodeFactory::toFxTypeIndex (plainValue));
    }

    inputChanges.fetch_add (1, std::memory_order_release);

    // The node is built now, on the builder, so that it is ready when a block takes the type up.
    if (slot == fxTypeSlot)
        mainEngine.wakeNodeBuilder();
}

double VuVOZIR2_FxUnitEng::getTailSeconds (double sampleRate) const noexcept
{
    if (! unitOn.load())
        return 0.0;

    kw::tail::UnitSettings settings;
    for (size_t i = 0; i < settings.values.size(); ++i)
        settings.values[i] = paramValues[i].load();
    for (int control = 0; control < 4; ++control)
        settings.knobModulated[(size_t) control] = modDepData.active[2 * control].load (std::memory_order_relaxed)
                                                   || modDepData.active[2 * control + 1].load (std::memory_order_relaxed);
    const auto hostTempo = tempo.load();
    settings.tempo = hostTempo > 0.0f ? hostTempo : 120.0f;
    settings.sampleRate = sampleRate;

    settings.fxType = requestedFxType.load();
    const auto requested = kw::tail::unitSeconds (settings);
    settings.fxType = activeFxType.load();
    return juce::jmax (requested, kw::tail::unitSeconds (settings));
}

void VuVOZIR2_FxUnitEng::setHostTempo (float newTempo) noexcept
{
    tempo.store (newTempo);
    tempoChanged = true;
    passCached = false;
}

//==============================================================================
std::unique_ptr<KwFxUnitProcBase> VuVOZIR2_FxUnitEng::buildNode (int fxType) const
{
    auto node = nodeFactory (fxType);
    const auto hostTempo = tempo.load();

    node->tempo = hostTempo > 0.0f ? hostTempo : 120.0f;
    node->mainEngine = &mainEngine;
    node->prepare (spec);

    if (node->phasor != nullptr)
        node->phasor->setTempo (hostTempo > 0.0f ? juce::jmax (hostTempo, 10.0f) : 120.0f);

    return node;
}

bool VuVOZIR2_FxUnitEng::buildStaged (std::int64_t ticket, std::int64_t fadeOutEnd)
{
    const juce::ScopedLock lock (unitLock);
    const auto fxType = ticketType (ticket);

    // A newer change came meanwhile and has its node on the way, or ready in the staged slot:
    // a node for this one would be thrown away at the swap, or would push the ready one out.
    if (ticket != buildTicket.load())
        return true;

    if (! takeReadyForTicket (fxType, ticket))
    {
        // On failure the staged slot keeps what it had; the active node plays on.
        auto node = nodeOrNothing ([&] { return buildNode (fxType); });

        if (node == nullptr)
            return false;

        if (! stageNode (std::move (node), ticket, -1))
            return true;
    }

    // However long the build took on the wall clock, the change runs on audio time.
    swapDueSample.store (juce::jmax (samplesProcessed.load(), fadeOutEnd + swapDelaySamples));
    swapPending.store (true);
    inputChanges.fetch_add (1, std::memory_order_release);
    return true;
}

bool VuVOZIR2_FxUnitEng::takeReadyForTicket (int fxType, std::int64_t ticket) noexcept
{
    if (readyFxType.load() != fxType)
        return false;

    // Built ahead while the block that took the change up found the slot's lock held. The audio
    // thread may take it meanwhile for a newer change of the same type.
    const juce::ScopedLock slot (stagedLock);

    if (readyFxType.load() != fxType)
        return false;

    stagedTicket.store (ticket);
    readyFxType.store (-1);
    return true;
}

bool VuVOZIR2_FxUnitEng::stageNode (std::unique_ptr<KwFxUnitProcBase> node, std::int64_t ticket, int readyType) noexcept
{
    {
        const juce::ScopedLock slot (stagedLock);

        // The block that took up the latest change put the node that was ready for it in the
        // slot while this one was built (it does not wait for a build): that one waits for its
        // swap and stays, and this one goes.
        const auto waiting = stagedTicket.load();
        if (waiting >= 0 && waiting == buildTicket.load() && waiting != ticket)
            return false;

        // The staged slot never holds the active node: what it held is freed below, outside
        // the slot's lock, which the audio thread tries.
        std::swap (stagedNode, node);
        stagedTicket.store (ticket);
        readyFxType.store (readyType);
    }

    node.reset();
    return true;
}

void VuVOZIR2_FxUnitEng::buildFailed (std::int64_t ticket) noexcept
{
    failedTicket.store (ticket);
    inputChanges.fetch_add (1, std::memory_order_release);
}

bool VuVOZIR2_FxUnitEng::buildRequestedType()
{
    const auto requested = requestedFxType.load();

    if (requested == acknowledgedFxType.load (std::memory_order_relaxed) || requested == readyFxType.load())
        return false;

    const juce::ScopedLock lock (unitLock);

    // Before the first preparation there is no sample rate or block size to build for; the
    // preparation builds the requested type itself. A node built for the latest change and waiting
    // for its swap stays, and none is built twice (the builder and a restore may both have waited
    // for the lock).
    if (! prepared || requested != requestedFxType.load() || requested == acknowledgedFxType.load (std::memory_order_relaxed)
        || requested == readyFxType.load() || (stagedTicket.load() >= 0 && stagedTicket.load() == buildTicket.load()))
        return false;

    // On failure the change is tried again once a block takes it up, as a due build.
    auto node = nodeOrNothing ([&] { return buildNode (requested); });

    if (node == nullptr)
        return false;

    if (! stageNode (std::move (node), -1, requested))
        return false;

    inputChanges.fetch_add (1, std::memory_order_release);
    return true;
}

bool VuVOZIR2_FxUnitEng::isTypeChangeWaiting() const noexcept
{
    return isBuildDue() || swapPending.load()
           || (unitOn.load() && requestedFxType.load() != acknowledgedFxType.load (std::memory_order_relaxed));
}

bool VuVOZIR2_FxUnitEng::serveNodeBuilder()
{
    // A change a block has taken up is built at once, not once its fade-out is over: however fast
    // the blocks come, its node is then ready when the swap is due.
    if (claimDueBuild())
        return true;

    const auto requested = requestedFxType.load();

    if (requested == aheadSeenType.load())
        return false;

    // Tried once per type asked for: a type whose node cannot be built ahead is built when a
    // block takes it up. Marked tried once the node is in its slot, so that whoever asks whether
    // the builder is done never finds it done with the node still on the way.
    const auto built = buildRequestedType();
    aheadSeenType.store (requested);
    return built;
}

bool VuVOZIR2_FxUnitEng::needsNodeBuilder() const noexcept
{
    // Read before the deadline: a block publishes the deadline before it marks the type taken
    // up, so a change is seen either as still asked for or as due.
    const auto acknowledged = acknowledgedFxType.load();

    if (isBuildOutstanding())
        return true;

    const auto requested = requestedFxType.load();
    return requested != acknowledged && requested != aheadSeenType.load();
}

bool VuVOZIR2_FxUnitEng::claimDueBuild()
{
    auto due = buildDueSample.load();

    if (due < 0)
        return false;

    const auto ticket = buildTicket.load();

    // Raised before the claim, so that a block that waits for due builds never sees neither.
    buildRunning.store (true);

    // A newer change moved the deadline: wait for it instead.
    if (! buildDueSample.compare_exchange_strong (due, -1))
    {
        buildRunning.store (false);
        return false;
    }

    if (! buildStaged (ticket, due))
        buildFailed (ticket);
    buildRunning.store (false);
    return true;
}

//==============================================================================
void VuVOZIR2_FxUnitEng::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    prepare (newSpec, {});
}

void VuVOZIR2_FxUnitEng::prepare (const juce::dsp::ProcessSpec& newSpec, const juce::dsp::AudioBlock<float>& sharedScratch)
{
    const juce::ScopedLock lock (unitLock);

    spec = newSpec;
    const auto sampleRate = newSpec.sampleRate;
    const auto maxBlock = (size_t) juce::jmax ((juce::uint32) 1, newSpec.maximumBlockSize);

    // Every block writes the dry copies it reads before reading them, and a node reads a
    // modulation channel only in a block that wrote it; only the mix offsets outlive the block
    // (the next block's mix target), so they alone stay the unit's own.
    if (sharedScratch.getNumChannels() >= (size_t) numScratchChannels && sharedScratch.getNumSamples() >= maxBlock)
    {
        dryBuffer = sharedScratch.getSubsetChannelBlock (0, (size_t) numDryChannels).getSubBlock (0, maxBlock);
        dryBufferData.free();

        juce::dsp::AudioBlock<float> mixOffsets (modSignalsData, 1, maxBlock);
        mixOffsets.clear();

        for (int k = 0, shared = numDryChannels; k < numModChannels; ++k)
            modChannelPointers[(size_t) k] = k == mixModChannel ? mixOffsets.getChannelPointer (0)
                                                                 : sharedScratch.getChannelPointer ((size_t) shared++);

        modSignals = juce::dsp::AudioBlock<float> (modChannelPointers.data(), (size_t) numModChannels, maxBlock);
    }
    else
    {
        dryBuffer = juce::dsp::AudioBlock<float> (dryBufferData, (size_t) numDryChannels, maxBlock);
        dryBuffer.clear();
        modSignals = juce::dsp::AudioBlock<float> (modSignalsData, (size_t) numModChannels, maxBlock);
        modSignals.clear();
    }
    preparedBlockSize = (int) maxBlock;
    modActive.fill (false);
    lastModSamples = 0;

    dryGain.reset ((int) std::floor (0.08 * sampleRate));
    wetGain.reset ((int) std::floor (0.08 * sampleRate));
    dryGain.setCurrentAndTargetValue (0.5f);
    wetGain.setCurrentAndTargetValue (0.5f);

    onGain.reset ((int) std::floor (0.001 * sampleRate));
    offGain.reset ((int) std::floor (0.001 * sampleRate));
    retargetOnOff (unitOn.load());

    typeFadeGain.reset ((int) std::floor (0.05f * (float) sampleRate));
    typeFadeGain.setCurrentAndTargetValue (1.0f);
    holdGain.reset ((int) std::floor (holdFadeSeconds * sampleRate));
    holdGain.setCurrentAndTargetValue (1.0f);
    fadeSamples = (std::int64_t) std::floor (0.05f * (float) sampleRate);
    swapDelaySamples = (std::int64_t) std::floor (0.03f * (float) sampleRate);

    // Nodes are sized for the rate and block size they were prepared with, so both are built anew. A type
    // change in flight is completed here: no audio runs, so there is nothing to fade. So is one asked for
    // that no block has taken up yet (settings made before the first preparation): otherwise the first
    // blocks would fade the unit out and leave it silent until its node was built.
    if (const auto requested = requestedFxType.load(); requested != acknowledgedFxType.load (std::memory_order_relaxed))
    {
        acknowledgedFxType.store (requested, std::memory_order_relaxed);
        currentFxType.store (requested);
    }

    const auto type = currentFxType.load();
    auto fresh = buildNode (type);
    std::unique_ptr<KwFxUnitProcBase> empty = std::make_unique<KwFxNode_None>();
    empty->mainEngine = &mainEngine;
    const juce::ScopedLock slot (stagedLock);
    readyFxType.store (-1);
    activeNode = std::move (fresh);
    activeNodeIsEmpty = dynamic_cast<KwFxNode_None*> (activeNode.get()) != nullptr;
    lastMix = std::numeric_limits<float>::quiet_NaN();
    slotsLatched = false;
    latchedSlotsValid = false;
    activeFxType.store (type);
    stagedNode = std::move (empty);

    // A build already under way for this change must not be swapped in over the fresh node.
    lastSwappedTicket = buildTicket.load();
    buildDueSample.store (-1);
    stagedTicket.store (-1);
    swapPending.store (false);
    failedTicket.store (-1);
    passCached = false;
    changeHeld = holdEnding = false;

    prepared = true;
}

void VuVOZIR2_FxUnitEng::reset()
{
    activeNode->reset();
    passCached = false;
}

void VuVOZIR2_FxUnitEng::retargetOnOff (bool on) noexcept
{
    onGain.setTargetValue (on ? 1.0f : 0.0f);
    offGain.setTargetValue (on ? 0.0f : 1.0f);
    lastUnitOn = on;
}

//==============================================================================
void VuVOZIR2_FxUnitEng::trySwap (bool evenBeforeItsTime) noexcept
{
    // Not while a hold has the current node sounding, or fading out again.
    if (! swapPending.load() || (! evenBeforeItsTime && samplesProcessed.load() < swapDueSample.load())
        || buildDueSample.load() >= 0 || changeHeld || holdEnding)
        return;

    // A build places its node under the lock; rather than wait, try again next block.
    const kw::ScopedTryLockRegion tryLockRegion;
    const juce::ScopedTryLock lock (stagedLock);

    if (! lock.isLocked())
        return;

    const auto staged = stagedTicket.load();
    swapPending.store (false);

    // Only the node built for the latest change goes in, and only once: a node for an earlier
    // type, or a second build for the same change, would be heard without a fade.
    if (staged != buildTicket.load() || staged == lastSwappedTicket)
        return;

    std::swap (activeNode, stagedNode);
    activeNodeIsEmpty = dynamic_cast<KwFxNode_None*> (activeNode.get()) != nullptr;
    activeFxType.store (ticketType (staged));
    lastSwappedTicket = staged;
    stagedTicket.store (-1);
    typeFadeGain.setTargetValue (1.0f);
    // The node was built with the tempo of its build; pass on any change since.
    tempoChanged = tempo.load() > 0.0f;
}

void VuVOZIR2_FxUnitEng::checkFailedBuild() noexcept
{
    const auto failed = failedTicket.load();

    if (failed < 0 || failed != buildTicket.load())
        return;

    // The new node could not be built: keep the current one and bring it back.
    failedTicket.store (-1);
    currentFxType.exchange (activeFxType.load());
    typeFadeGain.setTargetValue (1.0f);
}

void VuVOZIR2_FxUnitEng::holdUnbuiltChange() noexcept
{
    const auto now = samplesProcessed.load (std::memory_order_relaxed);

    // The current node has faded out again (a block ago at most): the new one goes in now.
    if (holdEnding && ! holdGain.isSmoothing())
    {
        holdEnding = false;
        typeFadeGain.setCurrentAndTargetValue (0.0f);
        holdGain.setCurrentAndTargetValue (1.0f);
    }

    const bool hold = isBuildOutstanding() && mainEngine.holdsUnbuiltChanges();

    // Where playback's node would go in: the unit has been silent for the 30 ms after the fade-out.
    if (hold && ! changeHeld && ! holdEnding && typeFadeGain.getTargetValue() == 0.0f
        && now >= fadeOutEndSample + swapDelaySamples)
    {
        changeHeld = true;
        typeFadeGain.setCurrentAndTargetValue (1.0f);
        holdGain.setCurrentAndTargetValue (0.0f);
        holdGain.setTargetValue (1.0f);
        return;
    }

    if (changeHeld && ! hold)
    {
        changeHeld = false;
        holdEnding = true;
        holdGain.setTargetValue (0.0f);
    }
}

bool VuVOZIR2_FxUnitEng::startTypeChange (int newType, bool jumping) noexcept
{
    // Read before the node is taken: a restore marks its type once the node is built.
    const bool stands = jumping && requestStands.load();
    currentFxType.exchange (newType);
    ++ticketSerial;
    const auto ticket = ticketSerial * 64 + newType;
    buildTicket.store (ticket);
    swapPending.exchange (false);
    typeFadeGain.setTargetValue (0.0f);
    // A held change gives way: the current node, back at full level, fades out for this one.
    changeHeld = holdEnding = false;
    holdGain.setTargetValue (1.0f);
    fadeOutEndSample = samplesProcessed.load() + fadeSamples;

    const bool ready = takeReadyNode (ticket);

    if (! ready)
    {
        if (mainEngine.isRenderingOffline())
            buildWhileOffline (ticket);
        else
            // After the ticket: whoever sees the deadline builds for that ticket.
            buildDueSample.store (fadeOutEndSample);
    }

    // Last: the node builder, seeing the type taken up, also sees the deadline (see needsNodeBuilder).
    acknowledgedFxType.store (newType);
    return stands && ready;
}

bool VuVOZIR2_FxUnitEng::takeReadyNode (std::int64_t ticket) noexcept
{
    const auto type = ticketType (ticket);

    if (readyFxType.load() != type)
        return false;

    // Whoever holds the lock is replacing the staged slot: the change then takes the usual road.
    const kw::ScopedTryLockRegion tryLockRegion;
    const juce::ScopedTryLock lock (stagedLock);

    if (! lock.isLocked() || readyFxType.load() != type)
        return false;

    // The ticket before the ready mark goes: a build that looks meanwhile sees the node either
    // ready for the type or waiting for the latest change's swap, never a slot to fill.
    stagedTicket.store (ticket);
    readyFxType.store (-1);
    buildDueSample.store (-1);
    // Where a node built the moment the fade-out ended would go in.
    swapDueSample.store (fadeOutEndSample + swapDelaySamples);
    swapPending.store (true);
    inputChanges.fetch_add (1, std::memory_order_release);
    return true;
}

void VuVOZIR2_FxUnitEng::buildWhileOffline (std::int64_t ticket) noexcept
{
    // The host renders offline (a bounce, an export): no deadline is waiting for this block, and
    // the render need not depend on another thread's turn on a machine the export keeps busy. So
    // the node is built here, before the block goes on, waiting for the unit lock if a build
    // holds it. Never on the real-time road: the host's offline flag is the only way in.
#if KW_REALTIME_SANITIZER
    const __rtsan::ScopedDisabler offlineRender;
#endif

    buildDueSample.store (-1);

    if (! buildStaged (ticket, fadeOutEndSample))
        buildFailed (ticket);
}

void VuVOZIR2_FxUnitEng::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto& outBlock = context.getOutputBlock();

    if (context.usesSeparateInputAndOutputBlocks())
        outBlock.copyFrom (context.getInputBlock());

    if (! prepared)
        return;

    // Two copies of the input fit for at most two channels.
    auto block = outBlock.getSubsetChannelBlock (0, juce::jmin ((size_t) 2, outBlock.getNumChannels()));
    const auto total = (int) block.getNumSamples();
    const auto maxBlock = (int) dryBuffer.getNumSamples();

    // Longer blocks than prepared for run in pieces rather than overrunning the buffers.
    for (int start = 0; start < total; start += maxBlock)
    {
        const auto length = juce::jmin (maxBlock, total - start);
        auto piece = block.getSubBlock ((size_t) start, (size_t) length);
        processChunk (piece, length);
    }
}

void VuVOZIR2_FxUnitEng::latchSlots (std::uint32_t changes) noexcept
{
    latchedSlotsValid = true;
    latchedSlotChanges = changes;
    latchedAssigned = 0;
    latchedAnyActive = false;

    for (int slot = 0; slot < ModDepData::numSlots; ++slot)
    {
        auto& latched = latchedSlots[(size_t) slot];
        latched.source = modDepData.source[slot].load (std::memory_order_relaxed);
        latched.depth = modDepData.depth[slot].load (std::memory_order_relaxed);
        latched.active = modDepData.active[slot].load (std::memory_order_relaxed);

        latchedAnyActive = latchedAnyActive || latched.active;

        if (latched.active && latched.source >= 1 && latched.source <= 32)
            latchedAssigned |= 1u << (latched.source - 1);
    }
}

void VuVOZIR2_FxUnitEng::processChunk (juce::dsp::AudioBlock<float>& block, int n)
{
    const auto c = block.getNumChannels();
    passCached = false;

    // 1. Swap in a freshly built node at the block start, or hold the unit on its current node
    // while the new one is late.
    holdUnbuiltChange();
    trySwap();
    checkFailedBuild();

    // The engine latched the switch and the slots when it chose which sources to render; the
    // block goes by exactly those.
    const auto latched = slotsLatched;
    slotsLatched = false;
    const auto on = latched ? latchedOn : unitOn.load();

    if (on != lastUnitOn)
        retargetOnOff (on);

    // A block that starts where nothing was heard has nothing to fade or glide from.
    const bool jumping = std::exchange (jumpNext, false);

    if (jumping)
    {
        onGain.setCurrentAndTargetValue (onGain.getTargetValue());
        offGain.setCurrentAndTargetValue (offGain.getTargetValue());
    }

    // 2. A unit that is off and settled passes the input on unprocessed.
    if (on || onGain.isSmoothing())
    {
        // 3. Type change.
        const auto requested = requestedFxType.load();

        bool fadesNow = false;

        if (requested != acknowledgedFxType.load (std::memory_order_relaxed))
            fadesNow = ! startTypeChange (requested, jumping);

        if (jumping)
        {
            // A change this block took up that is no standing type fades as in playback, where
            // whether its node is ready by now is a race with the builder. One taken up before
            // has nothing heard to fade from.
            if (! fadesNow)
                trySwap (true);
            activeNode->firstBlock = true;
        }

        // 4. Mix targets; a modulated mix follows the previous block's offsets.
        auto m = plainMix();

        if (modActive[4] && lastModSamples > 0)
        {
            m += juce::FloatVectorOperations::findMaximum (modSignals.getChannelPointer (4), lastModSamples);
            m = juce::jlimit (modulatedMixMin, modulatedMixMax, m);
        }

        // The power law only when the mix moved: two powf per block add up over sixteen units.
        if (m != lastMix)
        {
            lastMix = m;
            dryGain.setTargetValue (std::pow (1.0f - m, mixLawExponent));
            wetGain.setTargetValue (std::pow (m, mixLawExponent));
        }

        if (jumping)
        {
            dryGain.setCurrentAndTargetValue (dryGain.getTargetValue());
            wetGain.setCurrentAndTargetValue (wetGain.getTargetValue());
        }

        // 5. Dry copies: one for the mix, one for the on/off crossfade while it runs. The empty
        // effect leaves the block as it is, so the block itself serves as both.
        const bool empty = activeNodeIsEmpty;
        const bool fading = onGain.isSmoothing();
        auto mixCopy = dryBuffer.getSubsetChannelBlock (0, c).getSubBlock (0, (size_t) n);
        auto fadeCopy = dryBuffer.getSubsetChannelBlock (c, c).getSubBlock (0, (size_t) n);

        if (! empty)
        {
            mixCopy.copyFrom (block);
            if (fading)
                fadeCopy.copyFrom (block);
        }

        // 6. Tempo.
        if (tempoChanged)
        {
            tempoChanged = false;
            const auto t = tempo.load();

            if (t > 0.0f)
            {
                activeNode->tempo = t;

                if (activeNode->phasor != nullptr)
                    activeNode->phasor->setTempo (juce::jmax (t, 10.0f));
            }
        }

        // 7. Modulation offsets of the five controls (none while no latched slot is active).
        if (latched && ! latchedAnyActive)
            modActive.fill (false);
        else
            for (int k = 0; k < ModDepData::numControls; ++k)
            {
                auto out = modSignals.getSingleChannelBlock ((size_t) k).getSubBlock (0, (size_t) n);
                modActive[(size_t) k] = latched ? processModSig (modSources, out, latchedSlots, k, n)
                                                : processModSig (modSources, out, modDepData, k, n);
            }

        lastModSamples = n;

        // 8. The node turns the block into its wet signal.
        for (size_t i = 0; i < paramValues.size(); ++i)
            paramData.values[i] = paramValues[i].load();

        auto nodeSignals = modSignals.getSubBlock (0, (size_t) n);
        const juce::dsp::ProcessContextReplacing<float> nodeContext (block);
        activeNode->processBlock (nodeContext, nodeSignals, paramData, modActive, n);

        // 9. to 11. Dry/wet mix, the empty effect's own level and the on/off crossfade.
        mixAndFade (block, empty ? block : mixCopy, empty ? block : fadeCopy, activeFxType.load() == 0, fading, n);
    }

    // 12. Output fade around a type change, on both paths; with no fade-out to wait for, none.
    if (jumping && typeFadeGain.getTargetValue() == 1.0f)
        typeFadeGain.setCurrentAndTargetValue (1.0f);

    if (typeFadeGain.isSmoothing() || typeFadeGain.getTargetValue() != 1.0f)
        block.multiplyBy (typeFadeGain);
    if (holdGain.isSmoothing() || holdGain.getTargetValue() != 1.0f)
        block.multiplyBy (holdGain);

    advanceClock (n);
}

float VuVOZIR2_FxUnitEng::plainMix() const noexcept
{
    // Outside 0..1 the power law has no value; inside, this changes nothing.
    const auto m = mixValue.load();
    return m >= 0.0f ? juce::jmin (m, 1.0f) : 0.0f;
}

bool VuVOZIR2_FxUnitEng::mixSlotActive() const noexcept
{
    constexpr auto first = 2 * (ModDepData::numControls - 1);

    if (slotsLatched)
        return latchedSlots[(size_t) first].active || latchedSlots[(size_t) first + 1].active;

    return modDepData.active[first].load (std::memory_order_relaxed)
           || modDepData.active[first + 1].load (std::memory_order_relaxed);
}

bool VuVOZIR2_FxUnitEng::takeFixedPassAfresh (int n, FixedPass& pass) noexcept
{
    if (n < 1 || n > preparedBlockSize)
        return false;

    // Counts read before the values they guard: a write that lands after them is seen at the
    // next block.
    const auto changes = inputChanges.load (std::memory_order_acquire);
    const auto slotChanges = modDepData.changes.load (std::memory_order_acquire);

    passCached = false;

    // Everything the block road would act on must be at rest: no swap or failed build to take
    // up, no switch or type fade gliding, and, while on, the empty node at a mix that neither
    // moves nor is modulated (a node that runs, a type change or a tempo hand-over wait for
    // the full road).
    if (! prepared || swapPending.load() || jumpNext || changeHeld || holdEnding)
        return false;

    const auto failed = failedTicket.load();

    if (failed >= 0 && failed == buildTicket.load())
        return false;

    const auto on = slotsLatched ? latchedOn : unitOn.load();

    if (on != lastUnitOn || onGain.isSmoothing() || typeFadeGain.isSmoothing() || typeFadeGain.getTargetValue() != 1.0f
        || holdGain.isSmoothing())
        return false;

    if (on)
    {
        if (! activeNodeIsEmpty || tempoChanged || requestedFxType.load() != acknowledgedFxType.load (std::memory_order_relaxed)
            || dryGain.isSmoothing() || wetGain.isSmoothing() || modActive[4] || mixSlotActive() || plainMix() != lastMix)
            return false;

        pass.passesUnchanged = false;
        pass.wet = wetGain.getTargetValue();
        pass.dry = dryGain.getTargetValue();
        pass.withLevel = activeFxType.load() == 0;
    }
    else
    {
        pass = FixedPass {};
    }

    passCached = true;
    cachedPass = pass;
    cachedInputChanges = changes;
    cachedSlotChanges = slotChanges;

    slotsLatched = false;
    advanceClock (n);
    return true;
}

namespace
{
// K fixed mixes, one after the other on each sample (see seriesMixStep). The gains are copied
// into locals first: nothing written to the block can then change them, and the loop runs over
// whole vectors. Both channels go through one loop.
template <int K, bool symmetric>
void mixInSeries (float* left, float* right, int n, const kw::kwdsp::SeriesMix& mixes) noexcept
{
    constexpr auto size = static_cast<std::size_t> (K);
    float w[size], d[size], l[size];

    for (int k = 0; k < K; ++k)
    {
        w[k] = mixes.wet[k];
        d[k] = mixes.dry[k];
        l[k] = mixes.level[k];
    }

    const auto mix = [&] (float x) noexcept { return kw::kwdsp::seriesMixStep<K, symmetric> (x, w, d, l); };

    if (right == nullptr)
    {
        for (int i = 0; i < n; ++i)
            left[i] = mix (left[i]);
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        const auto a = mix (left[i]);
        const auto b = mix (right[i]);
        left[i] = a;
        right[i] = b;
    }
}

template <int K>
void mixInSeries (float* left, float* right, int n, const kw::kwdsp::SeriesMix& mixes) noexcept
{
    if (mixes.symmetric)
        mixInSeries<K, true> (left, right, n, mixes);
    else
        mixInSeries<K, false> (left, right, n, mixes);
}

inline void mixRunAnyWidth (float* left, float* right, int n, const kw::kwdsp::SeriesMix& mixes) noexcept
{
    switch (mixes.count)
    {
        case 1: mixInSeries<1> (left, right, n, mixes); break;
        case 2: mixInSeries<2> (left, right, n, mixes); break;
        case 3: mixInSeries<3> (left, right, n, mixes); break;
        case 4: mixInSeries<4> (left, right, n, mixes); break;
        case 5: mixInSeries<5> (left, right, n, mixes); break;
        default: break;
    }
}

// Both out of line, so that the caller's gathering of the passes stays a small function.
__attribute__ ((noinline)) void mixRun (float* left, float* right, int n, const kw::kwdsp::SeriesMix& mixes) noexcept
{
    mixRunAnyWidth (left, right, n, mixes);
}

KW_WIDE_VECTOR_CODE __attribute__ ((noinline)) void mixRunWide (float* left, float* right, int n,
                                                                const kw::kwdsp::SeriesMix& mixes) noexcept
{
    mixRunAnyWidth (left, right, n, mixes);
}
} // namespace

int VuVOZIR2_FxUnitEng::gatherFixedPasses (const FixedPass* passes, int count, kw::kwdsp::SeriesMix& mixes) noexcept
{
    mixes = {};
    int taken = 0;

    for (; taken < count; ++taken)
        if (! passes[taken].passesUnchanged
            && ! mixes.add (passes[taken].wet, passes[taken].dry, passes[taken].withLevel ? emptyEffectGain : 1.0f))
            break;

    return taken;
}

void VuVOZIR2_FxUnitEng::applySeriesMix (juce::dsp::AudioBlock<float>& block, const kw::kwdsp::SeriesMix& mixes) noexcept
{
    const auto channels = juce::jmin ((int) block.getNumChannels(), 2);

    if (mixes.count <= 0 || channels == 0)
        return;

    auto* left = block.getChannelPointer (0);
    auto* right = channels == 2 ? block.getChannelPointer (1) : nullptr;
    const auto n = (int) block.getNumSamples();

    if (kw::kwdsp::hasWideVectors)
        mixRunWide (left, right, n, mixes);
    else
        mixRun (left, right, n, mixes);
}

void VuVOZIR2_FxUnitEng::applyFixedPasses (juce::dsp::AudioBlock<float>& block, const FixedPass* passes, int count) noexcept
{
    for (int first = 0; first < count;)
    {
        kw::kwdsp::SeriesMix mixes;
        first += gatherFixedPasses (passes + first, count - first, mixes);
        applySeriesMix (block, mixes);
    }
}

void VuVOZIR2_FxUnitEng::mixSettled (float* out, const float* x, int n, float w, float d, bool withLevel) noexcept
{
    const auto level = emptyEffectGain;

    if (withLevel)
        for (int i = 0; i < n; ++i)
            out[i] = (out[i] * w + x[i] * d) * level;
    else
        for (int i = 0; i < n; ++i)
            out[i] = out[i] * w + x[i] * d;
}

void VuVOZIR2_FxUnitEng::mixAndFade (juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>& dry,
                                     const juce::dsp::AudioBlock<float>& unprocessed, bool withLevel, bool fading,
                                     int n) noexcept
{
    // One pass with the arithmetic of the separate steps, product by product:
    // ((wet x w + dry x d) x level) x on + unprocessed x off.
    const auto numChannels = (int) block.getNumChannels();
    const auto level = emptyEffectGain;

    if (! dryGain.isSmoothing() && ! wetGain.isSmoothing() && ! fading)
    {
        const auto w = wetGain.getTargetValue();
        const auto d = dryGain.getTargetValue();

        for (int ch = 0; ch < numChannels; ++ch)
            mixSettled (block.getChannelPointer ((size_t) ch), dry.getChannelPointer ((size_t) ch), n, w, d, withLevel);

        return;
    }

    // While the ramps glide, their values go into short arrays first, so that the mix itself
    // runs over whole arrays like the settled path.
    constexpr int chunk = 128;
    float wets[chunk], drys[chunk], ons[chunk], offs[chunk];
    const auto channels = juce::jmin (numChannels, 2);

    for (int start = 0; start < n; start += chunk)
    {
        const auto len = juce::jmin (chunk, n - start);
        kw::kwdsp::fillRamps (wetGain, wets, dryGain, drys, len);

        if (fading)
            kw::kwdsp::fillRamps (onGain, ons, offGain, offs, len);

        for (int ch = 0; ch < channels; ++ch)
        {
            auto* out = block.getChannelPointer ((size_t) ch) + start;
            const auto* x = dry.getChannelPointer ((size_t) ch) + start;
            const auto* raw = unprocessed.getChannelPointer ((size_t) ch) + start;

            if (withLevel && fading)
                for (int i = 0; i < len; ++i)
                    out[i] = ((out[i] * wets[i] + x[i] * drys[i]) * level) * ons[i] + raw[i] * offs[i];
            else if (withLevel)
                for (int i = 0; i < len; ++i)
                    out[i] = (out[i] * wets[i] + x[i] * drys[i]) * level;
            else if (fading)
                for (int i = 0; i < len; ++i)
                    out[i] = (out[i] * wets[i] + x[i] * drys[i]) * ons[i] + raw[i] * offs[i];
            else
                for (int i = 0; i < len; ++i)
                    out[i] = out[i] * wets[i] + x[i] * drys[i];
        }
    }
}
