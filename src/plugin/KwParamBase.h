#pragma once

#include "KwValueTreeHandler.h"

#include <array>
#include <atomic>
#include <memory>
#include <tuple>
#include <vector>

// Creates the 613 parameters and the state tree, makes the processor a listener of each
// parameter and offers typed access to the "uistate" strings.
class KwParamBase : public KwValueTreeHandler,
                    public juce::MultiTimer,
                    private juce::AudioProcessorParameter::Listener
{
public:
    static constexpr int numUiStates = 10;

    KwParamBase();
    ~KwParamBase() override;

    juce::AudioProcessorValueTreeState* getValueTreeState() override { return valueTreeState.get(); }
    void timerCallback (int) override {}
    virtual void fxOrderIsChanged (int, std::array<int, 5>) {}

    void makeMyParamState();

    // Any thread: a parameter's new plain value, for callers that have only its ID.
    virtual void parameterChanged (const juce::String& parameterID, float newValue) = 0;
    // Any thread: the same by the parameter's index. The parameters report here, once per value
    // they move to (see parameterValueChanged), and makeMyParamState passes every default once;
    // a processor can route by the index without looking the ID up.
    virtual void parameterChangedAt (int paramIndex, float newValue)
    {
        parameterChanged (paramIdsByIndex.getReference (paramIndex), newValue);
    }

    // The store copies parameter values into its tree (where the undo history records them)
    // on a timer of its own, which wakes every instance several times a second for ever, even
    // while nothing changes. After makeMyParamState the processor's own service tick does it,
    // and only after a change.
    void noteStoreChange() noexcept { storeChanged.store (true, std::memory_order_release); }
    void syncStoreTree();

    // Message thread. Each gesture of the user (a click, a drag, a choice, a drop, a preset
    // load) is one step of the undo history: this begins the next one. Values still on their way
    // to the tree go into the step before, where they belong, rather than wait for the tick.
    void beginUserEdit();
    // The same for a panel that holds only the store.
    static void beginUserEdit (juce::AudioProcessorValueTreeState& store);
    // Steps back or forward through the history once every value has reached it.
    void undoUserEdit (bool redo);
    // Any thread: whether the calling thread is stepping through the undo history. The values it
    // sets now are a step's, whole: a rule that answers one value by writing others must leave
    // them be, or it would write over what the step brings back.
    bool isSteppingHistory() const noexcept { return historyThread.load() == juce::Thread::getCurrentThreadId(); }
    // While held, the tick leaves the values on their way to the tree waiting, so that an edit
    // whose values arrive over several messages (a unit preset load) stays one step however the
    // tick falls between them; the release takes them in. A new step or an undo still does.
    void holdStoreSync (bool hold);
    static void holdStoreSync (juce::AudioProcessorValueTreeState& store, bool hold);
    void setValueToValueTree (int paramIndex, float plainValue);

    juce::String getFxOrder (int band) const;
    juce::String getFxHideStates (int band) const;
    // A band's scroll position from the state, from 0 to maxViewPos pixels.
    double getViewPos (int band) const;
    static constexpr double maxViewPos = 1.0e6;

    juce::ValueTree getUiStateTree() const;

    std::array<std::tuple<juce::String, juce::String>, numUiStates> uiStateDefaults;
    // The same names as identifiers: the state texts are read at every display tick, and a name
    // given as text is looked up in the framework's string pool at each use.
    std::array<juce::Identifier, numUiStates> uiStateIds;

protected:
    // The last mute and solo seen of the low, mid and high band. Atomic because host
    // automation and the message thread may both report switches.
    std::array<std::atomic<bool>, 3> bandMuteFlags {};
    std::array<std::atomic<bool>, 3> bandSoloFlags {};

    // Runs as a step ends (a new one begins, or one is undone or redone), after the values still
    // on their way have reached it: whatever else waits to be recorded goes in too.
    virtual void userEditEnding() {}
    // Runs after values on their way have reached the history, still in the step they went into.
    virtual void storeValuesRecorded() {}

private:
    // The store's own timer, a private base of it: only the sync may start and stop it.
    juce::Timer& storeTimer();
    // Copies every value still waiting into the tree at once.
    void flushStoreTree();

    // Each parameter tells parameterChanged of a new value directly, as the store would: the
    // plain value, and only when it differs from the last one told (the first always goes).
    // Registering through the store would look each of the 613 IDs up in its string-keyed
    // map and give every parameter a listener list of its own, a good part of creation.
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    std::vector<juce::RangedAudioParameter*> storeParameters;
    std::unique_ptr<std::atomic<float>[]> notifiedValues;

    std::atomic<bool> storeChanged { false };
    // A change noted on another thread just before the store marks it for its tree: one more
    // sync after the last change picks it up.
    bool storeSyncAgain = false;
    int storeSyncHolds = 0;
    std::atomic<juce::Thread::ThreadID> historyThread { nullptr };

    juce::String getUiStateText (const juce::String& stem, int band) const;
};
