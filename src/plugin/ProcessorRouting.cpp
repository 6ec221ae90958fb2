#include "PluginProcessor.h"

#include "UiStateText.h"

#include <algorithm>
#include <vector>

namespace
{
const char* const bandPrefixes[] = { "low_", "mid_", "high_" };

// The modulation slots of the crossover belong to no record: they are the processor's own IDs
// and reach nothing else. Built once per process, only read afterwards.
bool isCrossoverSlot (const juce::String& id)
{
    static const auto& ids = *new auto ([] {
        juce::StringArray made;
        for (const auto* point : { "xover_lowmid_", "xover_midhigh_" })
            for (const auto* slot : { "modsrc1", "modsrc2", "moddep1", "moddep2" })
                made.add (juce::String (point) + slot);
        return made;
    }());
    return ids.contains (id);
}

// The six switch IDs, mute then solo of the low, mid and high band.
juce::StringArray makeMuteSoloIds()
{
    juce::StringArray ids;
    for (const auto* band : bandPrefixes)
    {
        ids.add (juce::String (band) + "bandctrl_mute");
        ids.add (juce::String (band) + "bandctrl_solo");
    }
    return ids;
}
} // namespace

static_assert (ModDepData::numRecords == Vuvozir2AudioProcessor::numModDepData);

int Vuvozir2AudioProcessor::muteIndex (int band)
{
    return VuVOZIR2_ParamProfile::rowsPerBand * band + 1;
}

int Vuvozir2AudioProcessor::soloIndex (int band)
{
    return VuVOZIR2_ParamProfile::rowsPerBand * band + 2;
}

bool Vuvozir2AudioProcessor::isMuteOrSoloIndex (int paramIndex)
{
    for (int band = 0; band < 3; ++band)
        if (paramIndex == muteIndex (band) || paramIndex == soloIndex (band))
            return true;
    return false;
}

void Vuvozir2AudioProcessor::fillIdLists()
{
    muteSoloParamIds = makeMuteSoloIds();
}

// Where a parameter's change goes, worked out from its ID.
struct Vuvozir2AudioProcessor::ParamRoute
{
    enum class Kind
    {
        muteSolo,
        modDepSlot,
        masterBypass,
        crossoverSlot,
        engine,
    };

    Kind kind = Kind::engine;
    int arg = 0;

    static ParamRoute resolve (const juce::String& id, const juce::StringArray& muteSoloIds)
    {
        if (const auto switchIndex = muteSoloIds.indexOf (id); switchIndex >= 0)
            return { Kind::muteSolo, switchIndex };
        if (const auto slot = ModDepData::findId (id); slot >= 0)
            return { Kind::modDepSlot, slot };
        if (id == "master_bandctrl_byp")
            return { Kind::masterBypass, 0 };
        if (isCrossoverSlot (id))
            return { Kind::crossoverSlot, 0 };
        return { Kind::engine, 0 };
    }

    // Every parameter's route by its index, worked out once per process: each of the 613
    // parameters passes here at start-up and with every change, and finding a route from the ID
    // hashes and compares the whole string several times. Made by the first instance's
    // construction, so the audio thread only ever reads it.
    static const std::vector<ParamRoute>& byIndex()
    {
        static const auto& routes = *new auto ([] {
            const auto muteSoloIds = makeMuteSoloIds();
            std::vector<ParamRoute> made;
            for (const auto& id : VuVOZIR2_ParamProfile::shared().paramIds)
                made.push_back (resolve (id, muteSoloIds));
            return made;
        }());
        return routes;
    }
};

void Vuvozir2AudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    applyParamRoute (ParamRoute::resolve (parameterID, muteSoloParamIds), -1, parameterID, newValue);
}

void Vuvozir2AudioProcessor::parameterChangedAt (int paramIndex, float newValue)
{
    const auto& routes = ParamRoute::byIndex();
    if (juce::isPositiveAndBelow (paramIndex, (int) routes.size()))
        applyParamRoute (routes[(size_t) paramIndex], paramIndex, paramIdsByIndex.getReference (paramIndex), newValue);
}

void Vuvozir2AudioProcessor::applyParamRoute (const ParamRoute& route, int paramIndex, const juce::String& parameterID,
                                              float newValue)
{
    noteStoreChange();
    wakeFromRest();
    switch (route.kind)
    {
        case ParamRoute::Kind::muteSolo:
            // The rule ran when the switch stored its value (parameterValueSet).
            break;
        case ParamRoute::Kind::modDepSlot:
            modDepData[(size_t) (route.arg / ModDepData::numIds)].setValue (route.arg % ModDepData::numIds, newValue);
            break;
        case ParamRoute::Kind::masterBypass:
            masterBypassed.store (newValue > 0.0f);
            break;
        case ParamRoute::Kind::crossoverSlot:
            break;
        case ParamRoute::Kind::engine:
            if (paramIndex >= 0)
                engine->parameterChangedAt (paramIndex, newValue);
            else
                engine->parameterChanged (parameterID, newValue);
            break;
    }

    if (! stateLoading.load() && paramsReady)
        requestModifiedMarker();
}

void Vuvozir2AudioProcessor::observeSwitches (bool observe)
{
    const auto& parameters = getParameters();
    for (int band = 0; band < 3; ++band)
        for (const int index : { muteIndex (band), soloIndex (band) })
            if (auto* parameter = dynamic_cast<KwParameter*> (parameters[index]))
                parameter->setSetObserver (observe ? this : nullptr);
}

void Vuvozir2AudioProcessor::parameterValueSet (int paramIndex)
{
    for (int band = 0; band < 3; ++band)
    {
        if (paramIndex == muteIndex (band))
            handleMuteSoloChange (band * 2);
        else if (paramIndex == soloIndex (band))
            handleMuteSoloChange (band * 2 + 1);
    }
}

// Runs as a switch stores its value, holding no parameter's listener lock: each write-back takes
// only the lock of the switch it writes. One thread at a time applies the rule, and a change that
// arrives meanwhile is left for that thread: it takes the switch's value from the parameter when
// it gets there.
void Vuvozir2AudioProcessor::handleMuteSoloChange (int switchIndex)
{
    pendingSwitches[(size_t) switchIndex].fetch_or (isSteppingHistory() ? switchFromHistory : switchEdited);

    while (! muteSoloBusy.exchange (true))
    {
        for (int i = 0; i < numMuteSoloSwitches; ++i)
        {
            // An undo brings back every switch the rule wrote with the press it takes back, each
            // to its value before the press: run again, the rule would answer the first one
            // restored by writing over the others. An edit that meets it still runs the rule.
            const auto change = pendingSwitches[(size_t) i].exchange (0);
            if ((change & switchEdited) != 0)
                applyMuteSoloSwitch (i / 2, i % 2 == 1, isSwitchOn (i));
            else if ((change & switchFromHistory) != 0)
                followMuteSoloSwitch (i / 2, i % 2 == 1, isSwitchOn (i));
        }

        for (int band = 0; band < 3; ++band)
            engine->setBandMute (band, bandMuteFlags[(size_t) band].load());

        muteSoloBusy.store (false);

        if (std::none_of (pendingSwitches.begin(), pendingSwitches.end(), [] (const auto& p) { return p.load() != 0; }))
            break;
    }
}

bool Vuvozir2AudioProcessor::isSwitchOn (int switchIndex) const
{
    const int band = switchIndex / 2;
    const int index = switchIndex % 2 == 1 ? soloIndex (band) : muteIndex (band);
    const auto* param = valueTreeState->getParameter (paramIdsByIndex[index]);
    return param != nullptr && param->getValue() > 0.0f;
}

void Vuvozir2AudioProcessor::applyMuteSoloSwitch (int band, bool isSolo, bool on)
{
    auto& mute = bandMuteFlags[(size_t) band];
    auto& solo = bandSoloFlags[(size_t) band];

    if (! isSolo)
    {
        if (mute.load() == on)
            return;
        mute.store (on);
        if (solo.load())
            writeBackSolo (band, false);
        return;
    }

    if (solo.load() == on)
        return;

    for (int other = 0; other < 3; ++other)
        if (other != band && bandSoloFlags[(size_t) other].load())
            writeBackSolo (other, false);

    solo.store (on);

    if (mute.load())
        writeBackMute (band, false);

    for (int other = 0; other < 3; ++other)
        if (other != band)
            writeBackMute (other, on);
}

void Vuvozir2AudioProcessor::followMuteSoloSwitch (int band, bool isSolo, bool on)
{
    (isSolo ? bandSoloFlags : bandMuteFlags)[(size_t) band].store (on);
}

// A write-back sets the flag first, so the nested parameterChanged finds nothing left to do.
void Vuvozir2AudioProcessor::writeBackMute (int band, bool on)
{
    bandMuteFlags[(size_t) band].store (on);
    setValueToValueTree (muteIndex (band), on ? 1.0f : 0.0f);
}

void Vuvozir2AudioProcessor::writeBackSolo (int band, bool on)
{
    bandSoloFlags[(size_t) band].store (on);
    setValueToValueTree (soloIndex (band), on ? 1.0f : 0.0f);
}

void Vuvozir2AudioProcessor::fxOrderIsChanged (int band, std::array<int, 5> order)
{
    // The band engine runs its units in the order given; anything but a permutation of 0 to 4
    // would have it run a unit twice or one that does not exist.
    if (! kw::uistate::isUnitOrder (order))
        return;

    auto uiState = getUiStateTree();
    if (uiState.isValid())
        uiState.setProperty ("fxOrder" + juce::String (band + 1), kw::uistate::unitOrderText (order), nullptr);

    if (juce::isPositiveAndBelow (band, 3))
        engine->setBandOrder (band, order);
}
