#include "PluginProcessor.h"

#include "KwStateChunk.h"
#include "UiStateText.h"

#include <cfloat>
#include <cmath>
#include <unordered_map>

namespace
{
#ifdef JucePlugin_VersionString
const char* const versionText = JucePlugin_VersionString;
#else
const char* const versionText = "1.2.2";
#endif

// The strip parameters a lock keeps through a load: input, width, pan and output of a band
// strip, input, pan and output of the master strip.
int lockedStripOf (int paramIndex)
{
    for (int band = 0; band < 3; ++band)
    {
        const int first = VuVOZIR2_ParamProfile::rowsPerBand * band + 4;
        if (paramIndex >= first && paramIndex < first + 4)
            return band;
    }
    const int masterFirst = VuVOZIR2_ParamProfile::masterStripRow + 3;
    if (paramIndex >= masterFirst && paramIndex < masterFirst + 3)
        return 3;
    return -1;
}

// A stored value read back: a text that is not a number counts as 0, and the value is
// brought into float range before narrowing (the parameter's range clamps it further).
float readStoredValue (const juce::String& text)
{
    double value = text.getDoubleValue();
    if (std::isnan (value))
        value = 0.0;
    return (float) juce::jlimit (-(double) FLT_MAX, (double) FLT_MAX, value);
}

// The parameter IDs as names of the framework's name pool, made once for every instance (the table
// is the same for all): naming an attribute by a text looks the text up in the pool under its lock,
// which a host thread reading a chunk holds for each name it reads.
const std::vector<juce::Identifier>& attributeNames (const juce::Array<juce::String>& ids)
{
    static const auto& names = *new std::vector<juce::Identifier> (ids.begin(), ids.end());
    return names;
}

const std::unordered_map<juce::String, int>& indexByName (const juce::Array<juce::String>& ids)
{
    static const auto& map = *new auto ([&ids]
    {
        std::unordered_map<juce::String, int> byName;
        for (int i = 0; i < ids.size(); ++i)
            byName.emplace (ids.getReference (i), i);
        return byName;
    }());
    return map;
}
} // namespace

void Vuvozir2AudioProcessor::saveStateToXML (juce::XmlElement& xml)
{
    writeStateXml (xml, { readStateTexts(), readParameterValues() });
}

Vuvozir2AudioProcessor::StateTexts Vuvozir2AudioProcessor::readStateTexts() const
{
    StateTexts texts;
    texts.presetName = presetNameValue.toString();
    texts.presetPath = currentPresetPath;

    const auto uiState = getUiStateTree();
    for (size_t i = 0; i < uiStateDefaults.size(); ++i)
        texts.uiTexts[i] = uiState.getProperty (uiStateIds[i]).toString();
    return texts;
}

// The parameters' raw values are atomics: safe to read on any thread.
std::vector<float> Vuvozir2AudioProcessor::readParameterValues() const
{
    std::vector<float> values ((size_t) paramIdsByIndex.size());
    for (int i = 0; i < paramIdsByIndex.size(); ++i)
        if (const auto* raw = valueTreeState->getRawParameterValue (paramIdsByIndex.getReference (i)))
            values[(size_t) i] = raw->load();
    return values;
}

void Vuvozir2AudioProcessor::writeStateXml (juce::XmlElement& xml, const StateSnapshot& snapshot) const
{
    const auto& texts = snapshot.texts;
    xml.setAttribute ("pluginVersion", (double) juce::String (versionText).getFloatValue());
    xml.setAttribute ("presetName", texts.presetName);
    xml.setAttribute ("lastPresetFolder", texts.presetPath);

    for (size_t i = 0; i < uiStateDefaults.size(); ++i)
        xml.setAttribute (std::get<0> (uiStateDefaults[i]), texts.uiTexts[i]);

    const auto& names = attributeNames (paramIdsByIndex);
    for (size_t i = 0; i < names.size() && i < snapshot.values.size(); ++i)
        xml.setAttribute (names[i], (double) snapshot.values[i]);
}

juce::XmlElement Vuvozir2AudioProcessor::getXmlStateForSaveingPreset()
{
    juce::XmlElement xml (stateTag);
    saveStateToXML (xml);
    return xml;
}

void Vuvozir2AudioProcessor::publishStateTexts()
{
    auto texts = readStateTexts();
    {
        const juce::SpinLock::ScopedLockType lock (publishedLock);
        std::swap (publishedTexts, texts);
    }
}

void Vuvozir2AudioProcessor::loadStateFromXML (juce::XmlElement* xml, bool isHostRestore)
{
    applyLoad (xml, ++loadTickets, isHostRestore, currentPresetPath);
}

void Vuvozir2AudioProcessor::applyLoad (const juce::XmlElement* xml, juce::uint32 ticket, bool isHostRestore,
                                        const juce::String& presetFile)
{
    if (ticket >= lastAppliedTicket)
    {
        lastAppliedTicket = ticket;

        if (xml != nullptr && xml->hasTagName (stateTag))
        {
            // Taken before the first value moves: a block that runs meanwhile hears the load.
            const auto restingBlocks = blocksIfAudioAtRest();
            const auto blocksBefore = restingBlocks >= 0 ? restingBlocks : (std::int64_t) blocksProcessed.load();
            const auto startNs = KwRenderPace::now();

            // A host saving meanwhile from its own thread gets the whole state from before the
            // load, not one half applied.
            auto before = std::make_shared<const StateSnapshot> (StateSnapshot { readStateTexts(), readParameterValues() });
            {
                const juce::SpinLock::ScopedLockType lock (publishedLock);
                std::swap (stateBeforeLoad, before);
            }
            applyState (*xml, isHostRestore, presetFile);
            appliedLoadNs.store (KwRenderPace::now() - startNs);
            appliedLoad.store (blocksBefore * 2 + (restingBlocks >= 0 ? 1 : 0));

            // A change made just before the load belonged to the state it replaced: the loaded
            // one is not modified until it is changed itself, and its first change records a "*"
            // of its own.
            stopTimer (modifiedMarkerTimer);
            modifiedMarkerRequested.store (false);
            recordedMarker = {};
        }

        stateLoading.store (false);
        initialRestore.store (false);
        startTimer (stateLoadEndTimer, stateLoadEndDelayMs);
    }

    // A waiting host restore that this load applied or outdated is no answer for saves any more.
    std::shared_ptr<const juce::XmlElement> done;
    std::shared_ptr<const StateSnapshot> before;
    auto texts = readStateTexts();
    {
        const juce::SpinLock::ScopedLockType lock (publishedLock);
        if (waitingRestore != nullptr && waitingRestoreTicket <= lastAppliedTicket)
            std::swap (done, waitingRestore);
        std::swap (before, stateBeforeLoad);
        std::swap (publishedTexts, texts);
    }
}

void Vuvozir2AudioProcessor::applyState (const juce::XmlElement& xml, bool isHostRestore, const juce::String& presetFile)
{
    using namespace kw::uistate;

    stateLoadingValue = 1;
    stateLoading.store (true);

    const auto name = xml.hasAttribute ("presetName") ? xml.getStringAttribute ("presetName") : juce::String ("Preset");
    // A preset or a paste the user loads is a step of the undo history, its name and file with
    // it (an undo that kept the loaded file would let Save write the older state over it); a
    // host's restore is the host's own.
    if (! isHostRestore && juce::MessageManager::existsAndIsCurrentThread())
        setPresetAsEdit (name, presetFile);
    else
        presetNameValue = name;

    // A host's chunk is the host's copy of this instance (a reopened project, an undo, an A/B
    // compare): it comes back whole. Presets and pasted states keep locked strips as they are
    // once the start-up window has closed.
    const bool restoreLocks = isHostRestore || initialRestore.load();
    auto uiState = getUiStateTree();

    for (const auto& [key, initialText] : uiStateDefaults)
    {
        const bool isLockText = key == "lockStates";
        if (isLockText && ! restoreLocks)
            continue;

        auto text = xml.hasAttribute (key) ? xml.getStringAttribute (key) : initialText;

        // Texts of the wrong shape keep what the window already shows; a lock text is
        // reduced to its four flags so nothing beyond the fourth token is kept.
        UnitOrder order;
        if (key.startsWith ("fxOrder") && ! parseUnitOrder (text, order))
            continue;
        if (key.startsWith ("fxHideStates") && ! isHideStatesText (text))
            continue;
        if (isLockText)
            text = lockText (lockFlags (text));

        uiState.setProperty (key, text, nullptr);
    }

    for (int band = 0; band < 3; ++band)
    {
        UnitOrder order;
        if (parseUnitOrder (getFxOrder (band), order))
            fxOrderIsChanged (band, order);
    }

    const auto locks = lockFlags (uiState.getProperty ("lockStates").toString());

    // One walk over the attributes: looking each parameter's up by its name compares texts some
    // 200,000 times a load, which an open window's idle call waited out for every restore.
    std::vector<const juce::String*> storedTexts ((size_t) paramIdsByIndex.size(), nullptr);
    const auto& byName = indexByName (paramIdsByIndex);
    for (int a = 0, n = xml.getNumAttributes(); a < n; ++a)
    {
        const auto found = byName.find (xml.getAttributeName (a));
        if (found != byName.end())
        {
            auto& text = storedTexts[(size_t) found->second];
            if (text == nullptr) // the first of a doubled name, as a lookup by name finds
                text = &xml.getAttributeValue (a);
        }
    }

    // A state written before a parameter existed (or edited by hand) leaves that parameter at
    // its default rather than at the bottom of its range.
    const auto storedValue = [&] (int index)
    {
        const auto* text = storedTexts[(size_t) index];
        return text != nullptr ? readStoredValue (*text) : paramProfile.paramDefaults[index];
    };

    for (int i = 0; i < paramIdsByIndex.size(); ++i)
    {
        const int strip = lockedStripOf (i);
        if (! restoreLocks && strip >= 0 && locks[(size_t) strip])
            continue;
        if (isMuteOrSoloIndex (i))
            continue;
        setValueToValueTree (i, storedValue (i));
    }

    // The switch rule rewrites other bands' mutes whenever a solo moves, so in table order a
    // later band's solo would undo the mutes stored before it (solo high, then unmute mid, came
    // back with mid muted). Solos first, then mutes: every combination the rule lets a user
    // reach comes back as it was saved, and any other is still made consistent by the rule.
    for (int band = 0; band < 3; ++band)
        setValueToValueTree (soloIndex (band), storedValue (soloIndex (band)));
    for (int band = 0; band < 3; ++band)
        setValueToValueTree (muteIndex (band), storedValue (muteIndex (band)));

    // The load returns with the nodes of its new effect types built: waiting for the message
    // thread's timer, a unit would stay faded out for as much audio as a host renders
    // meanwhile, seconds of it in an offline export.
    engine->buildRequestedUnitTypes();
}

// The host asks on a thread of its own; the state is read on the message thread, where every
// load has been applied whole (see KwMessageThreadGate for why this cannot deadlock). When that
// thread cannot answer in time, or cannot run at all while the host is in this call, the answer
// comes from what it last published: the newest restore still waiting for it, the state as it
// was before a load it is applying, or the texts it last saw with the parameter values as they
// are now.
//
// The message thread only copies the values; the caller's own thread writes the chunk, so a host
// that saves from several threads at once does not keep the message thread writing for it.
void Vuvozir2AudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto snapshot = std::make_shared<StateSnapshot>();
    if (stateGate.run ([this, snapshot] { *snapshot = { readStateTexts(), readParameterValues() }; },
                       KwMessageThreadGate::IfGivenUp::drop))
    {
        juce::XmlElement xml (stateTag);
        writeStateXml (xml, *snapshot);
        KwStateChunk::write (xml, destData);
    }
    else
        writeChunkWithoutMessageThread (destData);
}

void Vuvozir2AudioProcessor::writeChunkWithoutMessageThread (juce::MemoryBlock& destData) const
{
    std::shared_ptr<const juce::XmlElement> waiting;
    std::shared_ptr<const StateSnapshot> before;
    StateTexts texts;
    {
        const juce::SpinLock::ScopedLockType lock (publishedLock);
        waiting = waitingRestore;
        before = stateBeforeLoad;
        texts = publishedTexts;
    }

    if (waiting != nullptr)
    {
        juce::XmlElement copy (*waiting);
        copy.setTagName (stateTag);
        KwStateChunk::write (copy, destData);
        return;
    }

    juce::XmlElement xml (stateTag);
    if (before != nullptr)
        writeStateXml (xml, *before);
    else
        writeStateXml (xml, { texts, readParameterValues() });
    KwStateChunk::write (xml, destData);
}

// The host restores on a thread of its own, applied on the message thread at once, in the
// order asked for (see KwMessageThreadGate).
void Vuvozir2AudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A chunk that is not a complete state changes nothing, not even the start-up window.
    std::shared_ptr<const juce::XmlElement> state = KwStateChunk::read (data, sizeInBytes);
    if (state == nullptr)
        return;

    // A readable chunk that is not one of our states changes nothing but the start-up window,
    // whichever restores are still waiting.
    if (! state->hasTagName (stateTag))
    {
        initialRestore.store (false);
        return;
    }

    const auto ticket = ++loadTickets;
    std::shared_ptr<const juce::XmlElement> replaced;
    bool jobAlreadyQueued = false;
    {
        // Until the message thread has applied it, a save from another thread answers with it.
        const juce::SpinLock::ScopedLockType lock (publishedLock);
        if (ticket > waitingRestoreTicket)
        {
            replaced = std::exchange (waitingRestore, state);
            waitingRestoreTicket = ticket;
        }
        jobAlreadyQueued = std::exchange (restoreJobQueued, true);
    }

    // A host that restores again and again while the message thread is held up (a stalled GUI
    // thread, a window open under a host that runs our messages only in its idle calls) would
    // otherwise queue one job per call, faster than that thread can take them: one queued job
    // that has not yet looked applies the newest restore, whoever asked for it. A caller that
    // is going to wait for its restore posts its own job, so the call still returns with it
    // applied.
    if (jobAlreadyQueued && stateGate.postsWithoutWaiting())
        return;

    stateGate.run ([this] { applyNewestWaitingRestore(); }, KwMessageThreadGate::IfGivenUp::runLater);
}

// Restores queued while the message thread was held up: the newest brings back the whole
// state, so applying the older ones first would only keep that thread (and with it an open
// window) busy for nothing.
void Vuvozir2AudioProcessor::applyNewestWaitingRestore()
{
    std::shared_ptr<const juce::XmlElement> state;
    juce::uint32 ticket = 0;
    {
        const juce::SpinLock::ScopedLockType lock (publishedLock);
        restoreJobQueued = false;
        if (waitingRestoreTicket <= lastAppliedTicket)
        {
            // Applied already, or outdated by a load that took its ticket later but came first.
            std::swap (state, waitingRestore);
        }
        else
        {
            state = waitingRestore;
            ticket = waitingRestoreTicket;
        }
    }
    if (ticket != 0)
        applyLoad (state.get(), ticket, true, currentPresetPath);
}
