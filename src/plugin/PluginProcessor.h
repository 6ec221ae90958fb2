#pragma once

#include "KwMessageThreadGate.h"
#include "KwParamBase.h"
#include "KwParameter.h"
#include "KwRenderPace.h"
#include "KwSwitchFade.h"
#include "dsp/KwDryMix.h"
#include "dsp/KwRealtime.h"
#include "PluginSettingState.h"
#include "ModSigState.h"
#include "engine/ModDepData.h"
#include "dsp/KwDelayRing.h"
#include "engine/KwPeakFeed.h"
#include "engine/VuVOZIR2_MainEngine.h"
#include "engine/KwMeterLevel.h"
#include "engine/KwSweepTrace.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <optional>
#include <unordered_map>
#include <vector>

class Vuvozir2AudioProcessor : public juce::AudioProcessor,
                               public KwParamBase,
                               public PluginSettingState,
                               private KwParameter::SetObserver
{
public:
    enum TimerIds
    {
        modifiedMarkerTimer = 2,
        // The one timer that keeps running: meters, displays, latency reports, requests from
        // other threads and the effect units' type-change builds. Fast only while there is
        // something to do soon; see serviceIntervalMs.
        outputMeterTimer = 4,
        startupWindowTimer = 5,
        applyQueuedStateTimer = 6,
        fadeInTimer = 7,
        stateLoadEndTimer = 8,
    };

    static constexpr int numMeters = 8;
    static constexpr int numModDepData = 16;
    static constexpr int modifiedMarkerDelayMs = 300;
    static constexpr int startupWindowMs = 2000;
    static constexpr int applyQueuedStateDelayMs = 30;
    static constexpr int fadeInDelayMs = 50;
    // The preset fade's length, each way. A block that comes longer than this after the one
    // before it (or from a stopped transport) joins on to nothing that was heard.
    static constexpr double presetFadeSeconds = 0.1;
    static constexpr int stateLoadEndDelayMs = 100;
    // Intervals of timer 4: while an effect unit waits for the build of a new type and audio
    // runs, it looks at the unit's rate; with a window open it is the meters' display tick,
    // feeding them and ticking all eight at once on the marks of the display interval (one
    // wake-up per frame for every window of the process, and a tick never comes between a
    // feed and its analysis), the first time `firstMeterFeedMs` after the window opens; while audio runs otherwise at 20 Hz, so that a type change from the
    // audio thread is seen before its 50 ms fade is over; with no audio at 4 Hz, and at 1 Hz
    // once neither audio nor a preparation has come for a while (an instance that sits in a
    // project). The slow ticks fall on the marks of the millisecond counter, so that the timers
    // of all instances in a process come due together and wake the message thread once.
    static constexpr int firstMeterFeedMs = 5;
    static constexpr int unitBuildPollMs = 10;
    static constexpr int idleTickMs = 50;
    static constexpr int quietTickMs = 250;
    static constexpr int restTickMs = 1000;
    static constexpr int restAfterMs = 2000;
    // How long after its last block audio counts as running.
    static constexpr int audioRunningMs = 250;

    // The interval until timer 4's next run.
    static int serviceIntervalMs (bool windowOpen, bool buildWaiting, bool audioRunning, bool resting,
                                  juce::uint32 nowMs) noexcept;
    // Whether timer 4 runs at the resting tick.
    bool isResting() const noexcept { return serviceResting.load (std::memory_order_relaxed); }

    Vuvozir2AudioProcessor();
    ~Vuvozir2AudioProcessor() override;

    const juce::String getName() const override { return "KW-ORVIK2"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) KW_NONBLOCKING override;
    using juce::AudioProcessor::processBlock;
    // The host's own bypass: the dry input, as late as the processed output, crossfaded with it.
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) KW_NONBLOCKING override;
    using juce::AudioProcessor::processBlockBypassed;

    // Never 0: the framework's wrapper would tell the host that nothing sounds once the input
    // stops, and a host that believes it cuts the echoes off.
    double getTailLengthSeconds() const override { return engine->getTailLengthSeconds(); }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void parameterChangedAt (int paramIndex, float newValue) override;
    void timerCallback (int timerId) override;
    void fxOrderIsChanged (int band, std::array<int, 5> order) override;
    // Message thread: shows `name` as the preset's name, saved to `path`, as part of the current
    // step of the undo history.
    void setPresetAsEdit (const juce::String& name, const juce::String& path);

protected:
    // A "*" still waiting for its timer belongs to the step that made the change.
    void userEditEnding() override;
    // The "*" of the first edit is recorded with that edit's values, and only shown when its
    // timer runs out: whatever begins the next step in the meantime (the framework's own
    // attachments begin one at every gesture) cannot take it from the edit it belongs to.
    void storeValuesRecorded() override;

public:
    // The state XML: preset name, current preset file, the ten "uistate" texts and the plain
    // value of every parameter, in that order. Message thread only, like every load: a host's
    // chunk calls reach them through stateGate.
    void saveStateToXML (juce::XmlElement& xml);
    // A host restore brings back everything the state holds, strip locks and locked strips
    // included; preset and clipboard loads keep locked strips once the start-up window is over.
    void loadStateFromXML (juce::XmlElement* xml, bool isHostRestore = false);
    juce::XmlElement getXmlStateForSaveingPreset();

    // Applies a state 30 ms later with the output faded around it; a later call replaces a
    // state still waiting. A preset file's load names the file, which becomes the current one
    // in the same step of the undo history as the state; a paste keeps the current file.
    void queueStateLoad (std::unique_ptr<juce::XmlElement> state, std::optional<juce::String> presetFile = std::nullopt);
    bool isStatePending() const { return statePending.load(); }

    KwMessageThreadGate& getStateGate() { return stateGate; }

    VuVOZIR2_MainEngine& getEngine() { return *engine; }
    KwMeterLevel& getMeter (int index) { return levelMeters[(size_t) index]; }
    KwSweepTrace& getWaveformView() { return sweepTrace; }
    ModSigState& getModSigState() { return modSigState; }
    const ModDepData& getModDepData (int index) const { return modDepData[(size_t) index]; }
    bool isMasterBypassed() const { return masterBypassed.load(); }
    juce::Value& getStateLoadingValue() { return stateLoadingValue; }
    juce::Value& getGuiRefreshToggle() { return guiRefreshToggle; }

private:
    static BusesProperties makeBuses();
    void fillIdLists();
    struct ParamRoute;
    // paramIndex -1: the engine finds the parameter by its ID.
    void applyParamRoute (const ParamRoute& route, int paramIndex, const juce::String& parameterID, float newValue);
    void processChunk (juce::AudioBuffer<float>& buffer, int startSample, int numSamples);
    void checkLatency();
    void reportPendingLatency();
    void reportLatency (int latency);
    // Returns true when the output still wants its trim, left to the caller to fold into the clip.
    bool mixDryOutput (juce::dsp::AudioBlock<float>& mainBlock, int n, bool bypassed);
    // The block's dry input into dryBuffer, as late as the engine's output.
    void readDryInput (int n);
    void pushOutputMeters();
    void showPeak (int meterIndex, const KwPeakFeed::Taken& taken);
    // Timer 4, after the feeds: one display tick, when one is due, of every meter a window shows
    // and then of the modulation section's displays (ModSigState's tick).
    void tickShownDisplays (juce::uint32 nowMs);
    // Timer 4: the engine's band peaks to the band meters, its modulation levels to ModSigState.
    void pullDisplayFeeds();

    // The switch rule runs as a switch stores its value (see KwParameter::SetObserver).
    void parameterValueSet (int paramIndex) override;
    void observeSwitches (bool observe);
    void handleMuteSoloChange (int switchIndex);
    bool isSwitchOn (int switchIndex) const;
    // Host index of the mute and solo switch of band 0 to 2: the second and third row of its strip.
    static int muteIndex (int band);
    static int soloIndex (int band);
    static bool isMuteOrSoloIndex (int paramIndex);
    void applyMuteSoloSwitch (int band, bool isSolo, bool on);
    // A switch that a step of the undo history sets: its flag follows, the rule writes nothing.
    void followMuteSoloSwitch (int band, bool isSolo, bool on);
    void writeBackMute (int band, bool on);
    void writeBackSolo (int band, bool on);
    void requestModifiedMarker();
    void wakeFromRest();
    void markPresetModified();
    // What a state holds besides the parameter values.
    struct StateTexts
    {
        juce::String presetName, presetPath;
        std::array<juce::String, numUiStates> uiTexts;
    };

    // Everything a saved state holds, taken at one moment on the message thread; turning it into
    // XML and a chunk is left to whichever thread asked.
    struct StateSnapshot
    {
        StateTexts texts;
        std::vector<float> values;
    };

    StateTexts readStateTexts() const;
    std::vector<float> readParameterValues() const;
    void writeStateXml (juce::XmlElement& xml, const StateSnapshot& snapshot) const;
    void publishStateTexts();
    void writeChunkWithoutMessageThread (juce::MemoryBlock& destData) const;
    void applyLoad (const juce::XmlElement* xml, juce::uint32 ticket, bool isHostRestore, const juce::String& presetFile);
    void applyNewestWaitingRestore();
    void applyState (const juce::XmlElement& xml, bool isHostRestore, const juce::String& presetFile);
    void requestPresetFade (int target);
    // Any thread: the count of blocks processed so far while the host calls no process (none
    // yet, or none for longer than audio counts as running and than four of its last block);
    // -1 while audio runs.
    std::int64_t blocksIfAudioAtRest() const noexcept;
    // How long after the start of a block whose audio lasts blockAudioNs audio still counts as
    // running: audioRunningMs, and at least four such blocks.
    static std::int64_t runningNs (std::int64_t blockAudioNs) noexcept;
    // Audio thread, at the first block after a load (appliedLoad's value), gapNs after the audio
    // of the block before it ended (less the load's own time): whether nothing heard joins the
    // load to this block.
    bool takesLoadWhole (std::int64_t load, std::int64_t gapNs);

    double currentSampleRate = 0.0;
    int maxBlockSize = 10;
    int mainBusChannels = 0;
    std::unique_ptr<VuVOZIR2_MainEngine> engine;
    juce::AudioBuffer<float> dryBuffer;
    std::atomic<bool> masterBypassed { false };
    // The input as it came in, so the dry signal can arrive as late as the processed one.
    kw::kwdsp::KwDelayRing dryDelay;
    // Weight of the dry signal in the output: 1 bypassed, 0 processed; a switch fades over 10 ms.
    KwDryMix bypassMix;
    bool bypassSettleNext = true;
    // The host's switch-on and bypass; whether the block in flight is one of the host's bypass.
    KwSwitchFade switchFade;
    bool hostBypassBlock = false;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> presetFadeGain { 1.0f };
    // The fade target set on the message thread, taken by the audio thread at its next block
    // (the smoother itself is the audio thread's alone).
    static constexpr int noFadeRequest = -1;
    // Asks the audio thread to fade back in once fadeInDelayMs of audio have passed.
    static constexpr int fadeInLaterRequest = 2;
    std::atomic<int> presetFadeRequest { noFadeRequest };
    // The next block starts every ramp at its setting: the instance's first block, and the first
    // after a switch-on that started the road clean. Audio thread (and prepareToPlay, which never
    // runs beside it).
    bool jumpAtNextBlock = true;
    // The last load applied: twice the count of blocks processed when it began, plus one when
    // the host called no process then (-1: none waits). The next block applies it whole if that
    // is still the count and it came at rest, or the block comes after a gap or from a stopped
    // transport: see takesLoadWhole.
    std::atomic<std::int64_t> appliedLoad { -1 };
    // How long that load took to apply, in the pace's nanoseconds: a host that waits for it
    // makes no gap of its own.
    std::atomic<std::int64_t> appliedLoadNs { 0 };
    // When the last block started and how long its audio lasts, in the pace's nanoseconds.
    std::atomic<std::int64_t> lastBlockStartNs { 0 }, lastBlockAudioNs { 0 };
    KwRenderPace renderPace;
    // Audio thread: samples left until that fade-in starts (0: none waiting), and the delay
    // in samples at the prepared rate.
    int fadeInCountdown = 0;
    int fadeInDelaySamples = 0;
    std::atomic<bool> stateLoading { false };
    // The output's peaks on their way to the master meters: every block counts, however small
    // the blocks and however late timer 4 comes.
    KwPeakFeed outputPeakFeed;
    // Raised by parameter changes on threads other than the message thread, which must not
    // start timers; timer 4 turns it into the modified-marker timer.
    std::atomic<bool> modifiedMarkerRequested { false };
    // A "*" already recorded in the history but not yet shown, and the name and file it marks.
    // Message thread.
    struct RecordedMarker
    {
        bool waiting = false;
        juce::String name, path;
    } recordedMarker;
    int latencyCheckCountdown = 0;
    // A latency found by the audio thread, for timer 4 to report: the framework's report posts
    // a message to the host, which allocates.
    static constexpr int noPendingLatency = -1;
    std::atomic<int> pendingLatency { noPendingLatency };
    // Blocks processed so far, and when timer 4 last saw the count move.
    std::atomic<juce::uint32> blocksProcessed { 0 };
    juce::uint32 blocksSeen = 0;
    juce::uint32 audioSeenMs = 0;
    // When the host last prepared the instance: audio is likely to follow. It starts at the
    // instance's creation: a host prepares and plays right after creating, and an instance that
    // rested from its first tick would keep its service (latency reports, new effect types) up to
    // a second behind the audio that follows.
    std::atomic<juce::uint32> preparedMs { juce::Time::getMillisecondCounter() };
    // Whether timer 4 last chose the resting tick; a change on the message thread then brings
    // the next tick forward (see wakeFromRest).
    std::atomic<bool> serviceResting { false };
    std::array<KwMeterLevel, numMeters> levelMeters;
    // The meters' last display tick, while a window shows them; whether timer 4's next run was
    // set for a display tick (else it polls a build and ticks only once a mark has passed).
    juce::uint32 lastMeterTickMs = 0;
    bool metersTicking = false;
    bool nextServiceRunTicks = false;
    KwSweepTrace sweepTrace;
    VuVOZIR2_MainEngine::ModDepRecords modDepData;
    juce::StringArray muteSoloParamIds;
    // Mute and solo changes waiting for the thread that applies the switch rule (in the order
    // of muteSoloParamIds), each marked by where it came from, and whether a thread is applying
    // the rule. An edit's change runs the rule; one of an undo or redo only moves the flags.
    static constexpr int numMuteSoloSwitches = 6;
    enum SwitchChange : std::uint8_t
    {
        switchEdited = 1,
        switchFromHistory = 2,
    };
    std::array<std::atomic<std::uint8_t>, numMuteSoloSwitches> pendingSwitches {};
    std::atomic<bool> muteSoloBusy { false };
    ModSigState modSigState;
    std::uint32_t modLevelSerialSeen = 0;
    std::unique_ptr<juce::XmlElement> pendingStateXml;
    std::optional<juce::String> pendingPresetFile;
    std::atomic<bool> statePending { false };
    juce::Value stateLoadingValue;
    juce::Value guiRefreshToggle;

    // Every load takes a ticket when it is asked for; a load that reaches the message thread
    // after a later one has been applied (a host restore whose caller stopped waiting) is
    // out of date and is skipped.
    std::atomic<juce::uint32> loadTickets { 0 };
    juce::uint32 lastAppliedTicket = 0;
    juce::uint32 pendingStateTicket = 0;
    // What a host thread may read without the message thread: the state texts as the message
    // thread last saw them, and the newest host restore still waiting for it. Copies of
    // strings and pointers only, under the lock.
    mutable juce::SpinLock publishedLock;
    StateTexts publishedTexts;
    std::shared_ptr<const juce::XmlElement> waitingRestore;
    juce::uint32 waitingRestoreTicket = 0;
    // A restore job has been posted to the message thread and has not yet taken the newest
    // waiting restore.
    bool restoreJobQueued = false;
    // The whole state as it was before the load the message thread is applying right now; kept
    // as values, since a save that needs it is rare and every load takes one.
    std::shared_ptr<const StateSnapshot> stateBeforeLoad;
    KwMessageThreadGate stateGate;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vuvozir2AudioProcessor)
};
