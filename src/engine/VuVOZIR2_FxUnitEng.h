#pragma once

#include "dsp/KwFxUnitProcBase.h"
#include "dsp/KwProcBase.h"
#include "dsp/KwSeriesMix.h"

#include "ModDepData.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <unordered_map>

class VuVOZIR2_MainEngine;

// One effect unit of a band strip (or the master section): runs its effect node on the block,
// mixes the wet signal with the dry input, crossfades on/off and changes its effect type
// without clicks.
//
// A type change: the audio thread sees the new type, starts a 50 ms fade-out and records the
// audio time at which it ends. The engine's node builder (KwNodeBuilder, a thread of the
// instance's own, woken when the type is asked for) builds and prepares the node and stamps it with
// the change it was built for; the audio thread swaps it in at a block start once the fade-out
// and 30 ms more of audio are over, if it is still the node for the latest change, and fades in.
// In real time the audio thread never allocates, frees or waits for a lock: it only tries the staged
// slot's lock, which a build takes only to place its node, never while it builds or looks (an
// offline render builds on the render thread, below). Where no builder thread could be started,
// the message thread's service tick runs the builder's rounds itself (see
// VuVOZIR2_MainEngine::runDueUnitBuilds): the same builds, where they are asked for.
//
// A node that is ready before the audio thread takes its change up (the builder built it ahead,
// or a restore built it before it returned), or one built at once because the host renders
// offline, goes in where it would have gone had it been built the moment the fade-out ended, so
// the whole change runs on audio time however fast the host renders. Only a restored type goes in
// at once at a block that starts where nothing was heard; a type set otherwise fades there too.
//
// Blocks that come fast before the render is sure wait a millisecond at most for the builder (see
// VuVOZIR2_MainEngine::holdsUnbuiltChanges): a change whose node is still not built when it should
// go in then holds, the unit bringing its current node back over a short fade until the new node
// is built. A builder the machine starves costs the change time, never a silence longer than
// playback's; a change whose node is in on time sounds exactly as in playback.
class VuVOZIR2_FxUnitEng : public KwProcBase
{
public:
    // Makes a new, unprepared node for an effect type; the effect-node factory unless replaced.
    using NodeFactory = std::function<std::unique_ptr<KwFxUnitProcBase> (int fxType)>;

    // Two dry copies of up to two channels: one for the mix, one for the on/off crossfade.
    static constexpr int numDryChannels = 4;
    // The node's modulation channels; the mix offsets among them are read again by the next
    // block, all others only within their own.
    static constexpr int numModChannels = 6;
    static constexpr int mixModChannel = 4;
    // What a unit can take from a shared scratch: the dry copies, then every modulation
    // channel but the mix.
    static constexpr int numScratchChannels = numDryChannels + numModChannels - 1;

    VuVOZIR2_FxUnitEng (int band, int unit, const ModDepData& modDepData, VuVOZIR2_MainEngine& mainEngine);
    ~VuVOZIR2_FxUnitEng() override;

    // Off the audio thread, while no block runs. Rebuilds both nodes for the new rate and block size, so no
    // node ever runs with a stale rate or too small buffers; a type change in flight completes.
    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    // The same, with the dry copies and the block-long modulation channels in sharedScratch
    // when it is large enough (numScratchChannels channels of the block size), otherwise in
    // storage of the unit's own. The scratch must stay where it is until the next prepare,
    // and no other unit using it may run a block at the same time as this one.
    void prepare (const juce::dsp::ProcessSpec& newSpec, const juce::dsp::AudioBlock<float>& sharedScratch);
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void reset() override;
    // Audio thread, before a block: the next block starts the unit's ramps (on/off, dry/wet,
    // the type fade once no fade-out is needed) and its node's at their settings, and puts the
    // node of a standing type (see markRequestStanding) in at once (see
    // VuVOZIR2_MainEngine::jumpToSettings).
    void jumpToSettingsNextBlock() noexcept
    {
        jumpNext = true;
        passCached = false;
    }
    // A round of the engine's node builder (KwNodeBuilder), on its thread (or on the message
    // thread where none could be started; never on two threads at once): builds the node of a
    // change a block has taken up at once, else the node of a type asked for that no block has
    // taken up yet (once per type asked for). True when it built or placed a node.
    bool serveNodeBuilder();
    // Any thread: whether a change still waits for the builder: one a block has taken up whose
    // node is not placed yet, or a type asked for that the builder has not tried to build ahead.
    bool needsNodeBuilder() const noexcept;

    // Any thread; IDs that are not this unit's are ignored.
    void parameterChanged (const juce::String& parameterID, float plainValue);

    // The controls of a unit, in the order of paramSlotSuffixes: knob 1 to 4, button 1 to 4,
    // then the mix slider, the on switch and the effect type.
    static constexpr int numParamSlots = 11;
    static const char* const paramSlotSuffixes[numParamSlots];
    // Any thread: the plain value of the control in the slot (0 to numParamSlots - 1).
    void setParamSlot (int slot, float plainValue);

    // Off the audio thread, never on it (it allocates and waits for the unit lock): builds the
    // node for a type that was asked for and that no block has taken up yet, so that the block
    // that takes it up finds it ready. True when it built one.
    bool buildRequestedType();
    // Any thread, as a restore ends (its types' nodes built): the type asked for now is the
    // unit's own state, not a change. A block that starts where nothing was heard puts its node
    // in at once; a type set since (a parameter the host or a user moves) fades in there as
    // it does in any block, whether or not its node happens to be ready yet.
    void markRequestStanding() noexcept { requestStands.store (true); }

    // The modulation sources (bit s - 1 for source s) this unit's slots name: all assigned
    // ones, and those the next block reads (none while the unit is off and settled).
    struct ModReaders
    {
        std::uint32_t assigned = 0;
        std::uint32_t reading = 0;
    };

    // Audio thread (main engine), before the sources render: reads the on switch and the ten
    // slots for the next block, which then goes by exactly these values. The slots are read
    // again only when their record changed since.
    ModReaders latchModReaders() noexcept
    {
        latchedOn = unitOn.load();

        // Slots change when a user or the host moves them, blocks come hundreds of times a
        // second: thirty loads per unit and block, sixteen units, are spent only when something
        // moved. Inline, so that a unit whose slots rest costs a few loads and no call.
        const auto changes = modDepData.changes.load (std::memory_order_acquire);

        if (! latchedSlotsValid || changes != latchedSlotChanges)
            latchSlots (changes);

        ModReaders readers;
        readers.assigned = latchedAssigned;

        // A unit that is off and settled runs no slot.
        if (latchedOn || onGain.isSmoothing())
            readers.reading = readers.assigned;

        slotsLatched = true;
        return readers;
    }

    // What a settled unit does to a block when it runs no node and nothing glides or waits:
    // leaves it as it is (off), or mixes the empty effect's output, which is its input, with
    // that input at fixed gains.
    struct FixedPass
    {
        bool passesUnchanged = true;
        float wet = 1.0f;
        float dry = 0.0f;
        bool withLevel = false;
    };

    // Audio thread, in place of process() for the next block of n samples: when the block
    // would be a fixed pass, the unit counts it as processed, hands back the pass for the
    // caller to apply (several in one go) and returns true; otherwise it changes nothing and
    // returns false, and process() runs the block.
    //
    // A unit that took a fixed pass last block, and whose inputs from other threads have not
    // moved since, takes the same one again: nothing on the audio thread has touched it in
    // between (every road that could clears passCached).
    bool takeFixedPass (int n, FixedPass& pass) noexcept
    {
        if (repeatFixedPass (n))
        {
            pass = cachedPass;
            return true;
        }

        return takeFixedPassAfresh (n, pass);
    }

    // The same for a caller that kept the pass this unit handed in last: true only when that
    // same pass is taken again.
    bool repeatFixedPass (int n) noexcept
    {
        if (passCached && n >= 1 && n <= preparedBlockSize
            && inputChanges.load (std::memory_order_acquire) == cachedInputChanges
            && modDepData.changes.load (std::memory_order_acquire) == cachedSlotChanges)
        {
            slotsLatched = false;
            advanceClock (n);
            return true;
        }

        return false;
    }

    // Applies the passes in order to the first two channels of the block, each with exactly
    // the arithmetic of the unit's own mix.
    static void applyFixedPasses (juce::dsp::AudioBlock<float>& block, const FixedPass* passes, int count) noexcept;
    // The passes that change the block, from the first on, as mixes in series with exactly
    // that arithmetic, until the mixes are full; returns how many passes it went through.
    static int gatherFixedPasses (const FixedPass* passes, int count, kw::kwdsp::SeriesMix& mixes) noexcept;
    // Applies the mixes to the first two channels of the block.
    static void applySeriesMix (juce::dsp::AudioBlock<float>& block, const kw::kwdsp::SeriesMix& mixes) noexcept;

    // Any thread: seconds the unit rings on once its input stops (see KwTailLength), for both
    // the type it runs and the one it changes to; 0 while it is off. Reads atomics only.
    double getTailSeconds (double sampleRate) const noexcept;

    // Audio thread (main engine): a new host tempo for the unit and its node.
    void setHostTempo (float newTempo) noexcept;

    // Off the audio thread; waits for a build under way (tests use it to stand in for nodes).
    void setNodeFactory (NodeFactory newFactory);

    // Observers for the engine and for tests.
    int getActiveFxType() const noexcept { return activeFxType.load(); }
    int getCurrentFxType() const noexcept { return currentFxType.load(); }
    bool isBuildDue() const noexcept { return buildDueSample.load() >= 0; }
    // A change a block has taken up whose node is not built yet, waiting for its build or under way.
    // The deadline before the flag: a claim raises the flag before it takes the deadline away.
    bool isBuildOutstanding() const noexcept { return buildDueSample.load() >= 0 || buildRunning.load(); }
    // Audio thread: a change whose node should go in now and is not built yet, waiting for its
    // build or under way.
    bool isBuildDueNow() const noexcept
    {
        return isBuildOutstanding()
               && samplesProcessed.load (std::memory_order_relaxed) >= fadeOutEndSample + swapDelaySamples;
    }
    // A type change of a unit that is on, somewhere between its request and its swap; while one
    // waits for audio, the message thread must look again soon after audio starts.
    bool isTypeChangeWaiting() const noexcept;
    bool isSwapPending() const noexcept { return swapPending.load(); }
    // Samples the unit has counted as processed: the clock its type changes are timed by.
    std::int64_t getSampleClock() const noexcept { return samplesProcessed.load (std::memory_order_acquire); }
    // Only while no block runs.
    const KwFxUnitProcBase& getActiveNode() const noexcept { return *activeNode; }
    const KwFxUnitProcBase& getStagedNode() const noexcept { return *stagedNode; }

    // Written by the main engine: the host tempo (beats per minute, > 0 once written) with its
    // change flag on the audio thread, and the view of its modulation signals when it prepares.
    std::atomic<float> tempo { 0.0f };
    bool tempoChanged = false;
    juce::dsp::AudioBlock<float> modSources;

private:
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    void processChunk (juce::dsp::AudioBlock<float>& block, int numSamples);
    void latchSlots (std::uint32_t changes) noexcept;
    bool takeFixedPassAfresh (int numSamples, FixedPass& pass) noexcept;
    // Only this thread writes the clock; a plain release store publishes it, where the default
    // order would cost a locked exchange, sixteen units a block.
    void advanceClock (int numSamples) noexcept
    {
        samplesProcessed.store (samplesProcessed.load (std::memory_order_relaxed) + numSamples,
                                std::memory_order_release);
    }
    // At the block start, the staged node for the latest change once its time has come; at once
    // when the block jumps to its settings.
    void trySwap (bool evenBeforeItsTime = false) noexcept;
    void mixAndFade (juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>& dry,
                     const juce::dsp::AudioBlock<float>& unprocessed, bool withLevel, bool fading, int n) noexcept;
    void checkFailedBuild() noexcept;
    // At the block start, while the engine holds unbuilt changes: a change whose node should go in
    // now and is not built yet brings the current node back over a short fade and holds; once the
    // node is built (or the blocks no longer come fast), the current node goes over the same short
    // fade and the new one in at the next block, fading in as always.
    void holdUnbuiltChange() noexcept;
    float plainMix() const noexcept;
    bool mixSlotActive() const noexcept;
    static void mixSettled (float* out, const float* dry, int n, float wet, float dryGain, bool withLevel) noexcept;
    // True when the change goes in at once: a standing type at a block that starts where nothing
    // was heard, whose node is ready.
    bool startTypeChange (int newType, bool jumping) noexcept;
    bool takeReadyNode (std::int64_t ticket) noexcept;
    void buildWhileOffline (std::int64_t ticket) noexcept;
    void retargetOnOff (bool on) noexcept;
    std::unique_ptr<KwFxUnitProcBase> buildNode (int fxType) const;
    // Under unitLock: the node of a change, to go in where a node built the moment its fade-out
    // ended (fadeOutEnd) would, or at once if that has passed. A node built ahead for the type is
    // taken as it is.
    bool buildStaged (std::int64_t ticket, std::int64_t fadeOutEnd);
    // Claims the latest change's build and runs it at once on the calling thread, however early:
    // its node goes in on audio time all the same. True when it claimed one.
    bool claimDueBuild();
    // Under unitLock: a built node into the staged slot, marked with what it was built for (a
    // change's ticket, or a type no block has taken up yet; -1 for the other). False, and the node
    // freed, when the slot holds the node of a newer change waiting for its swap.
    bool stageNode (std::unique_ptr<KwFxUnitProcBase> node, std::int64_t ticket, int readyType) noexcept;
    // Under unitLock: the node built ahead for the type, if it is still in the slot, marked for
    // the change's ticket.
    bool takeReadyForTicket (int fxType, std::int64_t ticket) noexcept;
    // A change whose node could not be built: the audio thread brings the current one back.
    void buildFailed (std::int64_t ticket) noexcept;

    static int ticketType (std::int64_t ticket) noexcept { return (int) (ticket & 63); }

    const int bandIndex;
    const int unitIndex;

    // What a settled unit's block reads and writes, side by side: sixteen units a block, each
    // reaching for scattered fields, wait on memory more than they compute.
    const ModDepData& modDepData;
    std::atomic<bool> unitOn { true };
    // Moves on (release) after every write from another thread that takeFixedPass reads: the
    // parameters, a staged node waiting for its swap, a failed build.
    std::atomic<std::uint32_t> inputChanges { 0 };
    // Samples processed so far: the clock of the type-change timings.
    std::atomic<std::int64_t> samplesProcessed { 0 };
    int preparedBlockSize = 0;
    bool lastUnitOn = true;
    bool slotsLatched = false;
    bool latchedOn = true;
    // The record's change count when latchedSlots were read, and the sources they name.
    bool latchedSlotsValid = false;
    bool latchedAnyActive = false;
    std::uint32_t latchedSlotChanges = 0;
    std::uint32_t latchedAssigned = 0;
    // The last fixed pass taken, with the counts it was worked out under.
    bool passCached = false;
    std::uint32_t cachedInputChanges = 0;
    std::uint32_t cachedSlotChanges = 0;
    FixedPass cachedPass;

    std::array<std::atomic<float>, 8> paramValues;
    ParamData paramData;
    std::atomic<float> mixValue { 0.5f };
    std::atomic<int> requestedFxType { 0 };
    std::atomic<int> currentFxType { 0 };
    std::atomic<int> activeFxType { 0 };
    std::atomic<bool> swapPending { false };

    // The latest type change the audio thread has seen: a serial number times 64 plus the type.
    std::atomic<std::int64_t> buildTicket { 0 };
    // Audio time (samples) from which the latest change may be built; -1 when none is waiting.
    std::atomic<std::int64_t> buildDueSample { -1 };
    // From a build's claim of a due change until its node is staged (or failed).
    std::atomic<bool> buildRunning { false };
    // The change the staged node was built for (-1: none), and the audio time of its swap.
    std::atomic<std::int64_t> stagedTicket { -1 };
    std::atomic<std::int64_t> swapDueSample { 0 };
    // A change whose node could not be built; the audio thread then keeps its node.
    std::atomic<std::int64_t> failedTicket { -1 };
    // The type of the node waiting in the staged slot for a change no block has taken up yet
    // (see buildRequestedType); -1 when the slot holds no such node.
    std::atomic<int> readyFxType { -1 };

    // The latest requested type a block has taken up (or a preparation built). Written by the
    // audio thread; the message thread reads it to know whether a change still waits for audio.
    std::atomic<int> acknowledgedFxType { 0 };
    // The last type asked for that the builder tried to build ahead, once it has tried (written
    // by the builder's rounds, read by anyone who asks whether it has more to do).
    std::atomic<int> aheadSeenType { -1 };
    // The type asked for was set by a restore (see markRequestStanding); cleared by every other
    // setting of the type.
    std::atomic<bool> requestStands { false };

    // Audio-thread state.
    std::int64_t ticketSerial = 0;
    // Where the latest change's fade-out ends, in samples processed.
    std::int64_t fadeOutEndSample = 0;
    std::int64_t lastSwappedTicket = -1;
    int lastModSamples = 0;
    float lastMix = std::numeric_limits<float>::quiet_NaN();
    bool activeNodeIsEmpty = true;
    bool jumpNext = false;
    // The latest change waits for its node with the current node brought back (holdUnbuiltChange),
    // or the current node fades out again for the node that came.
    bool changeHeld = false, holdEnding = false;
    ModSlots latchedSlots {};

    std::unique_ptr<KwFxUnitProcBase> activeNode;
    std::unique_ptr<KwFxUnitProcBase> stagedNode;
    juce::dsp::ProcessSpec spec { 1000.0, 10, 1 };
    bool prepared = false;
    std::int64_t fadeSamples = 50;
    std::int64_t swapDelaySamples = 30;

    Ramp dryGain, wetGain, onGain, offGain, typeFadeGain, holdGain;

    juce::HeapBlock<char> dryBufferData;
    juce::dsp::AudioBlock<float> dryBuffer;
    juce::HeapBlock<char> modSignalsData;
    std::array<float*, numModChannels> modChannelPointers {};
    juce::dsp::AudioBlock<float> modSignals;

    ModActiveFlags modActive {};
    VuVOZIR2_MainEngine& mainEngine;
    // Held for a node's build and for what the builds decide on, by the threads that build (and
    // a preparation); the audio thread never takes it but in an offline render.
    juce::CriticalSection unitLock;
    // Held only across the staged slot's moves and marks: a build placing its node, the audio
    // thread's swap and its taking of a ready node, which only try it. Taken inside unitLock.
    juce::CriticalSection stagedLock;
    NodeFactory nodeFactory;

    JUCE_DECLARE_NON_COPYABLE (VuVOZIR2_FxUnitEng)
};
