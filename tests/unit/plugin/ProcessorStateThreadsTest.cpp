// State saves and restores that a host makes on threads of its own, while the message thread
// runs its timers, audio runs and queued loads happen; and which loads bring back strip locks.
#include "ProcessorTestSupport.h"
#include "plugin/KwStateChunk.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace
{
// Runs this thread's message loop (the test's message thread) until the condition holds.
template <typename Condition>
bool dispatchUntil (Condition condition, int limitMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }
    return true;
}

juce::MemoryBlock chunkOfXml (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    KwStateChunk::write (xml, block);
    return block;
}

std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    return KwStateChunk::read (block.getData(), (int) block.getSize());
}

double elapsedMs (std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - since).count();
}
} // namespace

class ProcessorStateThreads : public ProcessorTest
{
protected:
    // A whole state with the given preset name and the low band's input at the given value.
    static juce::XmlElement stateWith (Vuvozir2AudioProcessor& p, const juce::String& name, float lowIn)
    {
        auto xml = p.getXmlStateForSaveingPreset();
        xml.setAttribute ("presetName", name);
        xml.setAttribute ("low_bandctrl_in", (double) lowIn);
        return xml;
    }
};

TEST_F (ProcessorStateThreads, HostThreadRestoreTakesEffectWithinTheCall)
{
    auto& p = *processor;
    const auto chunk = chunkOfXml (stateWith (p, "From the host", 0.25f));

    std::atomic<bool> finished { false };
    juce::String nameSeen;
    float lowInSeen = 0.0f;
    std::thread host ([&] {
        restore (p, chunk);
        // Read back on the host's thread at once: the call has already applied it.
        lowInSeen = plain (p, "low_bandctrl_in");
        if (auto xml = xmlOf (chunkOf (p)))
            nameSeen = xml->getStringAttribute ("presetName");
        finished.store (true);
    });
    EXPECT_TRUE (dispatchUntil ([&] { return finished.load(); }));
    host.join();

    EXPECT_EQ (lowInSeen, 0.25f);
    EXPECT_EQ (nameSeen, "From the host");
    EXPECT_EQ (p.presetNameValue.toString(), "From the host");
}

// Host threads restore and save without pause while audio runs with automation, the message
// thread runs every timer, applies queued loads and changes the texts a window changes. Under
// the thread sanitizer no access may race; nothing may hang; every save is a whole state; and
// the message thread's dispatch loop keeps coming back to its caller (a window keeps painting)
// however fast the host threads ask again.
TEST_F (ProcessorStateThreads, HostThreadsRestoreAndSaveDuringAudioTimersAndQueuedLoads)
{
    auto& p = *processor;
    p.prepareToPlay (48000.0, 256);

    juce::Random random (2718);
    std::vector<juce::MemoryBlock> chunks;
    for (int n = 0; n < 6; ++n)
    {
        auto xml = stateWith (p, "State " + juce::String (n), random.nextFloat());
        for (int k = 0; k < 80; ++k)
        {
            const int index = random.nextInt (613);
            const auto& range = p.paramProfile.paramRanges[index];
            xml.setAttribute (p.paramIdsByIndex[index], (double) range.convertFrom0to1 (random.nextFloat()));
        }
        xml.setAttribute ("lockStates", n % 2 == 0 ? "1_0_0_1" : "0_1_0_0");
        xml.setAttribute ("fxOrder2", n % 2 == 0 ? "4_3_2_1_0" : "0_1_2_3_4");
        chunks.push_back (chunkOfXml (xml));
    }

    constexpr int operationsPerHost = 60;
    std::atomic<bool> stop { false };
    std::atomic<int> restores { 0 }, saves { 0 }, badSaves { 0 }, hostsDone { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (3, 256);
        juce::MidiBuffer midi;
        juce::Random noise (5);
        while (! stop.load())
        {
            for (int ch = 0; ch < 3; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, noise.nextFloat() - 0.5f);
            // Host automation arrives on the audio thread, also in the middle of restores.
            for (int k = 0; k < 2; ++k)
                p.getParameters()[noise.nextInt (613)]->setValueNotifyingHost (noise.nextFloat());
            p.processBlock (buffer, midi);
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    });

    std::vector<std::thread> hosts;
    for (int t = 0; t < 3; ++t)
        hosts.emplace_back ([&, t] {
            for (int n = t; n < t + operationsPerHost; ++n)
            {
                restore (p, chunks[(size_t) n % chunks.size()]);
                ++restores;
                const auto xml = xmlOf (chunkOf (p));
                if (xml == nullptr || xml->getNumAttributes() != 626)
                    ++badSaves;
                ++saves;
            }
            ++hostsDone;
        });

    // Far beyond what any build needs; reached only when the loop is held, which fails the test
    // instead of hanging it.
    constexpr double overallLimitMs = 300000.0;
    double longestRoundMs = 0.0;
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; hostsDone.load() < (int) hosts.size() && elapsedMs (start) < overallLimitMs; ++round)
    {
        const auto roundStart = std::chrono::steady_clock::now();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        longestRoundMs = std::max (longestRoundMs, elapsedMs (roundStart));
        // What a window does on the message thread meanwhile.
        setUiText (p, "bandViewPos1", juce::String (round));
        if (round % 10 == 0)
            p.queueStateLoad (xmlOf (chunks[(size_t) round % chunks.size()]));
        if (round % 7 == 0)
            p.presetNameValue = "Renamed " + juce::String (round);
    }
    // A dispatch loop asked for 10 ms came back within a few restores' work, not after the
    // host threads had finished all of theirs. A sanitizer build does that work several times
    // slower.
   #if ORVIK_SANITIZED
    constexpr double roundLimitMs = 6000.0;
   #else
    constexpr double roundLimitMs = 2000.0;
   #endif
    EXPECT_LT (longestRoundMs, roundLimitMs);

    // The message thread keeps running while the host threads finish their last calls.
    stop.store (true);
    EXPECT_TRUE (dispatchUntil ([&] { return hostsDone.load() == (int) hosts.size(); }));
    for (auto& host : hosts)
        host.join();
    audio.join();
    EXPECT_TRUE (dispatchUntil ([&] { return ! p.isStatePending() && ! p.getStateGate().isMessageThreadBehind(); }));

    EXPECT_EQ (restores.load(), 3 * operationsPerHost);
    EXPECT_EQ (badSaves.load(), 0) << "of " << saves.load() << " saves";

    // Still a working instance: a restore from a host thread comes back exactly.
    const auto last = chunkOfXml (stateWith (p, "Last", 0.75f));
    std::atomic<bool> finished { false };
    juce::MemoryBlock saved;
    std::thread host ([&] {
        restore (p, last);
        saved = chunkOf (p);
        finished.store (true);
    });
    EXPECT_TRUE (dispatchUntil ([&] { return finished.load(); }));
    host.join();
    const auto xml = xmlOf (saved);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Last");
    EXPECT_EQ (plain (p, "low_bandctrl_in"), 0.75f);
}

// A message thread that does not answer (it waits for the host itself) costs the host one
// bounded wait; the restore follows as soon as the message thread runs, and a save asked for
// meanwhile answers with the restore that is waiting.
TEST_F (ProcessorStateThreads, StalledMessageThreadCostsOneBoundedWaitAndTheRestoreFollows)
{
    auto& p = *processor;
    // Long enough that one wait stands out from the work of a save and a restore even in a
    // sanitizer build on a busy machine.
    constexpr int limitMs = 600;
    p.getStateGate().setWaitLimitMs (limitMs);
    const float before = plain (p, "low_bandctrl_in");
    const auto waiting = chunkOfXml (stateWith (p, "Waiting", 0.25f));

    double firstMs = 0.0, laterMs = 0.0;
    juce::MemoryBlock savedMeanwhile;
    // This thread, the message thread, dispatches nothing while the host thread runs.
    std::thread host ([&] {
        auto t0 = std::chrono::steady_clock::now();
        restore (p, waiting);
        firstMs = elapsedMs (t0);
        t0 = std::chrono::steady_clock::now();
        savedMeanwhile = chunkOf (p);
        restore (p, waiting);
        laterMs = elapsedMs (t0);
    });
    host.join();

    EXPECT_GE (firstMs, limitMs * 0.9);
    EXPECT_LT (firstMs, limitMs * 3.0 + 200.0);
    EXPECT_LT (laterMs, limitMs * 0.5) << "a message thread known to be behind is not waited for again";
    EXPECT_EQ (savedMeanwhile, waiting);
    EXPECT_EQ (plain (p, "low_bandctrl_in"), before) << "nothing touched the state off the message thread";

    EXPECT_TRUE (dispatchUntil ([&] { return ! p.getStateGate().isMessageThreadBehind(); }));
    EXPECT_EQ (plain (p, "low_bandctrl_in"), 0.25f);
    EXPECT_EQ (p.presetNameValue.toString(), "Waiting");
}

// While the window is open the message thread runs only inside the host's own calls, which a
// host making one call at a time cannot make while its other thread is in a chunk call: the
// restore does not wait for it, a save meanwhile answers with it, and the message thread applies
// it when it next runs. Once the window has closed, a restore takes effect within the call again.
TEST_F (ProcessorStateThreads, WhileTheWindowIsOpenHostThreadRestoresDoNotWaitForTheMessageThread)
{
    auto& p = *processor;
    p.getStateGate().setWaitLimitMs (10000);
    const float before = plain (p, "low_bandctrl_in");
    const auto whileOpen = chunkOfXml (stateWith (p, "While open", 0.25f));
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);

        double restoreMs = 0.0;
        juce::MemoryBlock savedMeanwhile;
        // This thread, the message thread, dispatches nothing while the host thread runs.
        std::thread host ([&] {
            const auto t0 = std::chrono::steady_clock::now();
            restore (p, whileOpen);
            restoreMs = elapsedMs (t0);
            savedMeanwhile = chunkOf (p);
        });
        host.join();

        EXPECT_LT (restoreMs, 5000.0) << "the restore waited for a message thread that could not run";
        EXPECT_EQ (savedMeanwhile, whileOpen);
        EXPECT_EQ (plain (p, "low_bandctrl_in"), before);
        EXPECT_TRUE (dispatchUntil ([&] { return ! p.getStateGate().isMessageThreadBehind(); }));
        EXPECT_EQ (plain (p, "low_bandctrl_in"), 0.25f);
        EXPECT_EQ (p.presetNameValue.toString(), "While open");
    }

    const auto afterClosing = chunkOfXml (stateWith (p, "After closing", 0.5f));
    std::atomic<bool> finished { false };
    float lowInSeen = 0.0f;
    std::thread host ([&] {
        restore (p, afterClosing);
        lowInSeen = plain (p, "low_bandctrl_in");
        finished.store (true);
    });
    EXPECT_TRUE (dispatchUntil ([&] { return finished.load(); }));
    host.join();
    EXPECT_EQ (lowInSeen, 0.5f);
}

// A late host restore never overrides a load made after it was asked for.
TEST_F (ProcessorStateThreads, LateHostRestoreGivesWayToALaterLoad)
{
    auto& p = *processor;
    p.getStateGate().setWaitLimitMs (50);
    const auto late = chunkOfXml (stateWith (p, "Late", 0.25f));
    std::thread host ([&] { restore (p, late); });
    host.join();

    auto preset = stateWith (p, "Preset loaded after", 0.5f);
    p.loadStateFromXML (&preset);

    EXPECT_TRUE (dispatchUntil ([&] { return ! p.getStateGate().isMessageThreadBehind(); }));
    EXPECT_EQ (plain (p, "low_bandctrl_in"), 0.5f);
    EXPECT_EQ (p.presetNameValue.toString(), "Preset loaded after");
    EXPECT_EQ (xmlOf (chunkOf (p))->getStringAttribute ("presetName"), "Preset loaded after");
}

// A host that restores again and again while the message thread cannot run (here: the window is
// open and the host makes one call at a time) leaves one job behind, not one per call: when the
// message thread runs it applies the newest restore once. A foreign chunk asked for last changes
// nothing, and so outdates nothing. One job per call kept a slow message thread dispatching
// without end while the host went on.
TEST_F (ProcessorStateThreads, RestoresPiledUpWhileTheMessageThreadCannotRunAreAppliedOnceAsTheNewest)
{
    for (const bool foreignLast : { false, true })
    {
        SCOPED_TRACE (testing::Message() << "foreign chunk last " << foreignLast);
        auto p = std::make_unique<Vuvozir2AudioProcessor>();
        p->getStateGate().setMessageThreadRunsInHostCalls (true);

        struct Counter : juce::AudioProcessorParameter::Listener
        {
            void parameterValueChanged (int, float) override { ++changes; }
            void parameterGestureChanged (int, bool) override {}
            std::atomic<int> changes { 0 };
        } counter;
        auto* lowIn = p->getValueTreeState()->getParameter ("low_bandctrl_in");
        lowIn->addListener (&counter);

        const auto a = chunkOfXml (stateWith (*p, "A", 0.25f));
        const auto b = chunkOfXml (stateWith (*p, "B", 0.5f));
        const auto newest = chunkOfXml (stateWith (*p, "Newest", 0.75f));
        const auto foreign = chunkOfXml (juce::XmlElement ("SOMETHING_ELSE"));
        std::thread host ([&] {
            for (int n = 0; n < 500; ++n)
                restore (*p, n % 2 == 0 ? a : b);
            restore (*p, newest);
            if (foreignLast)
                restore (*p, foreign);
        });
        host.join();
        EXPECT_EQ (p->getStateGate().getNumJobsBehind(), 1);
        EXPECT_EQ (counter.changes.load(), 0) << "nothing applied off the message thread";

        EXPECT_TRUE (dispatchUntil ([&] { return ! p->getStateGate().isMessageThreadBehind(); }));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_EQ (plain (*p, "low_bandctrl_in"), 0.75f);
        EXPECT_EQ (p->presetNameValue.toString(), "Newest");
        EXPECT_EQ (counter.changes.load(), 1);
        lowIn->removeListener (&counter);
    }
}

// Closing the plug-in while a host restore still waits for the message thread: the restore is
// dropped and touches nothing of the closed instance (the address sanitizer watches). With the
// window open the restore was queued without waiting; the window closes first, as hosts do.
TEST_F (ProcessorStateThreads, ClosingWithARestoreStillWaitingDropsIt)
{
    for (const bool windowOpen : { false, true })
    {
        SCOPED_TRACE (testing::Message() << "window open " << windowOpen);
        auto p = std::make_unique<Vuvozir2AudioProcessor>();
        p->getStateGate().setWaitLimitMs (30);
        std::unique_ptr<juce::AudioProcessorEditor> editor (windowOpen ? p->createEditorIfNeeded() : nullptr);
        const auto chunk = chunkOfXml (stateWith (*p, "Never applied", 0.25f));
        std::thread host ([&] { restore (*p, chunk); });
        host.join();
        ASSERT_TRUE (p->getStateGate().isMessageThreadBehind());

        editor.reset();
        p.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }
}

// A host's chunk is its own copy of the instance and comes back whole, locks included, at any
// time; preset and clipboard loads (straight or queued) keep locked strips once the start-up
// window has closed.
TEST_F (ProcessorStateThreads, HostRestoresBringBackLocksAtAnyTimeLoadsOnlyInTheStartupWindow)
{
    enum Road
    {
        hostChunk,
        hostChunkFromHostThread,
        directLoad,
        queuedLoad,
    };
    struct Case
    {
        Road road;
        bool windowOpen;
        bool restoresLocks;
    };
    const Case cases[] = {
        { hostChunk, true, true },   { hostChunk, false, true },  { hostChunkFromHostThread, false, true },
        { directLoad, true, true },  { directLoad, false, false }, { queuedLoad, true, true },
        { queuedLoad, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "road " << (int) c.road << ", window open " << c.windowOpen);
        auto p = std::make_unique<Vuvozir2AudioProcessor>();
        setUiText (*p, "lockStates", "1_0_0_1");
        set (*p, "low_bandctrl_in", 0.9f);
        set (*p, "master_bandctrl_pan", 0.9f);
        if (! c.windowOpen)
            closeStartupWindow (*p);

        auto state = p->getXmlStateForSaveingPreset();
        state.setAttribute ("lockStates", "0_1_0_0");
        state.setAttribute ("low_bandctrl_in", 0.125);
        state.setAttribute ("master_bandctrl_pan", 0.125);
        state.setAttribute ("low_bandctrl_mute", 1.0);

        if (c.road == hostChunk)
            restore (*p, chunkOfXml (state));
        else if (c.road == hostChunkFromHostThread)
        {
            std::atomic<bool> finished { false };
            std::thread host ([&] {
                restore (*p, chunkOfXml (state));
                finished.store (true);
            });
            EXPECT_TRUE (dispatchUntil ([&] { return finished.load(); }));
            host.join();
        }
        else if (c.road == directLoad)
            p->loadStateFromXML (&state);
        else
        {
            p->queueStateLoad (std::make_unique<juce::XmlElement> (state));
            EXPECT_TRUE (dispatchUntil ([&] { return ! p->isStatePending(); }));
        }

        EXPECT_EQ (uiText (*p, "lockStates"), c.restoresLocks ? "0_1_0_0" : "1_0_0_1");
        EXPECT_EQ (plain (*p, "low_bandctrl_in"), c.restoresLocks ? 0.125f : 0.9f);
        EXPECT_EQ (plain (*p, "master_bandctrl_pan"), c.restoresLocks ? 0.125f : 0.9f);
        EXPECT_EQ (plain (*p, "low_bandctrl_mute"), 1.0f) << "a lock keeps only the strip's gains, width and pan";
    }
}

// The host moves mute and solo switches on its own thread while restores of other switch
// combinations run on the message thread. Whatever wins, the switches end as a combination the
// rule allows, the bands play what the switches say, and the state saved then comes back as
// it was.
TEST_F (ProcessorStateThreads, HostSwitchChangesDuringRestoresEndConsistent)
{
    auto& p = *processor;
    const char* const mutes[] = { "low_bandctrl_mute", "mid_bandctrl_mute", "high_bandctrl_mute" };
    const char* const solos[] = { "low_bandctrl_solo", "mid_bandctrl_solo", "high_bandctrl_solo" };

    std::vector<juce::MemoryBlock> chunks;
    juce::Random random (4711);
    for (int n = 0; n < 8; ++n)
    {
        auto xml = p.getXmlStateForSaveingPreset();
        for (int band = 0; band < 3; ++band)
        {
            xml.setAttribute (mutes[band], random.nextBool() ? 1.0 : 0.0);
            xml.setAttribute (solos[band], random.nextInt (4) == 0 ? 1.0 : 0.0);
        }
        chunks.push_back (chunkOfXml (xml));
    }

    std::vector<juce::AudioProcessorParameter*> switches;
    for (int band = 0; band < 3; ++band)
        for (const auto* id : { mutes[band], solos[band] })
            switches.push_back (p.getParameters()[indexOf (p, id)]);

    std::atomic<bool> stop { false };
    std::atomic<int> hostsDone { 0 };
    std::thread restorer ([&] {
        for (int n = 0; ! stop.load(); ++n)
            restore (p, chunks[(size_t) n % chunks.size()]);
        ++hostsDone;
    });
    std::thread automation ([&] {
        juce::Random noise (99);
        while (! stop.load())
        {
            switches[(size_t) noise.nextInt ((int) switches.size())]->setValueNotifyingHost (noise.nextBool() ? 1.0f : 0.0f);
            std::this_thread::sleep_for (std::chrono::microseconds (50));
        }
        ++hostsDone;
    });

    const auto start = std::chrono::steady_clock::now();
    while (elapsedMs (start) < 1000.0)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    stop.store (true);
    EXPECT_TRUE (dispatchUntil ([&] { return hostsDone.load() == 2; }));
    restorer.join();
    automation.join();
    EXPECT_TRUE (dispatchUntil ([&] { return ! p.getStateGate().isMessageThreadBehind(); }));

    int soloed = 0;
    for (int band = 0; band < 3; ++band)
    {
        const bool muted = plain (p, mutes[band]) > 0.0f;
        const bool solo = plain (p, solos[band]) > 0.0f;
        soloed += solo ? 1 : 0;
        EXPECT_FALSE (solo && muted) << "band " << band;
        EXPECT_EQ (p.getEngine().isBandMuted (band), muted) << "band " << band;
    }
    EXPECT_LE (soloed, 1);

    const auto saved = chunkOf (p);
    Vuvozir2AudioProcessor reloaded;
    restore (reloaded, saved);
    EXPECT_EQ (chunkOf (reloaded), saved);
}
