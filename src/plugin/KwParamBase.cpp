#include "KwParamBase.h"

#include "KwParameter.h"

#include <cmath>
#include <limits>

// storeTimer() casts the parameter store to the Timer it derives from privately in JUCE 7.0.5,
// and syncStoreTree() runs that timer's callback as the store's way to copy values into its tree.
#if JUCE_MAJOR_VERSION != 7 || JUCE_MINOR_VERSION != 0 || JUCE_BUILDNUMBER != 5
 #error "KwParamBase.cpp reaches JUCE 7.0.5's AudioProcessorValueTreeState through its private Timer base and relies on its timerCallback copying values into the tree. Check both against this JUCE release before building with it."
#endif

namespace
{
// The store's child for a parameter, with the value it would copy in. The framework's arrays
// make room for eight properties at their first allocation, and a removal is the one way to
// bring one down to what it holds: built with a third property and rid of it, the child's
// property array takes 48 bytes instead of 192, and the larger block goes back to the allocator
// for the next child. 613 children, about 21 pages less for each new instance to touch.
juce::ValueTree makeStoreChild (const juce::String& id, float value)
{
    // The names the store gives a parameter's child in its tree and that child's properties.
    static const auto& type = *new juce::Identifier ("PARAM");
    static const auto& idProperty = *new juce::Identifier ("id");
    static const auto& valueProperty = *new juce::Identifier ("value");
    static const auto& spare = *new juce::Identifier ("kwSpare");
    juce::ValueTree child { type, { { idProperty, id }, { valueProperty, value }, { spare, {} } } };
    child.removeProperty (spare, nullptr);
    return child;
}
} // namespace

KwParamBase::KwParamBase()
{
    uiStateDefaults = { {
        { "fxOrder1", "0_1_2_3_4" },
        { "fxOrder2", "0_1_2_3_4" },
        { "fxOrder3", "0_1_2_3_4" },
        { "fxHideStates1", "0_1_1_1_1" },
        { "fxHideStates2", "0_1_1_1_1" },
        { "fxHideStates3", "0_1_1_1_1" },
        { "bandViewPos1", "0.f" },
        { "bandViewPos2", "0.f" },
        { "bandViewPos3", "0.f" },
        { "lockStates", "0_0_0_0" },
    } };
    for (size_t i = 0; i < uiStateDefaults.size(); ++i)
        uiStateIds[i] = std::get<0> (uiStateDefaults[i]);
}

KwParamBase::~KwParamBase()
{
    for (int id = 0; id < 16; ++id)
        stopTimer (id);
    // The parameters belong to the processor and outlive this base.
    for (auto* parameter : storeParameters)
        parameter->removeListener (this);
}

void KwParamBase::parameterValueChanged (int parameterIndex, float)
{
    if (parameterIndex < 0 || (size_t) parameterIndex >= storeParameters.size())
        return;
    const auto* parameter = storeParameters[(size_t) parameterIndex];
    const auto plain = parameter->convertFrom0to1 (parameter->getValue());
    if (notifiedValues[(size_t) parameterIndex].exchange (plain) == plain)
        return;
    parameterChangedAt (parameterIndex, plain);
}

void KwParamBase::makeMyParamState()
{
    jassert (valueTreeState != nullptr);
    const int numRows = VuVOZIR2_ParamProfile::numParams;
    paramIdsByIndex.resize (numRows);
    storeParameters.assign ((size_t) numRows, nullptr);
    notifiedValues = std::make_unique<std::atomic<float>[]> ((size_t) numRows);
    for (int i = 0; i < numRows; ++i)
        notifiedValues[(size_t) i].store (std::numeric_limits<float>::quiet_NaN());

    juce::ValueTree root ("VUVOZIR2");
    juce::ValueTree uiState ("uistate");
    for (const auto& [key, value] : uiStateDefaults)
        uiState.setProperty (key, value, nullptr);
    root.appendChild (uiState, nullptr);

    for (int i = 0; i < numRows; ++i)
    {
        const auto& id = paramProfile.paramIds.getReference (i);
        const auto& name = paramProfile.paramNames.getReference (i);

        auto* parameter = valueTreeState->createAndAddParameter (std::make_unique<KwParameter> (
            juce::ParameterID { id, 1 }, name, paramProfile.paramRanges.getReference (i), paramProfile.paramDefaults[i],
            paramProfile.paramTextFuncs.getReference (i), paramProfile.metaParamIndices.contains (i)));
        jassert (parameter != nullptr && parameter->getParameterIndex() == i);
        storeParameters[(size_t) i] = parameter;
        parameter->addListener (this);
        paramIdsByIndex.set (i, id);
        parameterChangedAt (i, paramProfile.paramDefaults[i]);

        // The child the store would make for the parameter, with the value it would copy in.
        // Handed over whole, the tree is only looked through: appended one by one, every
        // child and every value would first go round the store's listeners.
        root.appendChild (makeStoreChild (id, parameter->convertFrom0to1 (parameter->getDefaultValue())), nullptr);
    }

    valueTreeState->state = root;

    storeTimer().stopTimer();
}

juce::Timer& KwParamBase::storeTimer()
{
    // The store derives from Timer privately; a C-style cast is the one conversion the
    // language allows to an inaccessible base.
    return (juce::Timer&) *valueTreeState;
}

void KwParamBase::syncStoreTree()
{
    if (valueTreeState == nullptr)
        return;
    if (storeSyncHolds > 0)
        return;
    const bool changed = storeChanged.exchange (false, std::memory_order_acquire);
    if (! changed && ! storeSyncAgain)
        return;
    storeSyncAgain = changed;

    flushStoreTree();
}

void KwParamBase::flushStoreTree()
{
    // The store's callback copies every changed value into the tree and starts its timer again.
    auto& timer = storeTimer();
    timer.timerCallback();
    timer.stopTimer();
    storeValuesRecorded();
}

void KwParamBase::beginUserEdit()
{
    if (valueTreeState != nullptr)
        flushStoreTree();
    userEditEnding();
    undoManager.beginNewTransaction();
}

void KwParamBase::holdStoreSync (bool hold)
{
    storeSyncHolds = juce::jmax (0, storeSyncHolds + (hold ? 1 : -1));
    if (! hold && storeSyncHolds == 0 && valueTreeState != nullptr)
        flushStoreTree();
}

void KwParamBase::holdStoreSync (juce::AudioProcessorValueTreeState& store, bool hold)
{
    if (auto* base = dynamic_cast<KwParamBase*> (&store.processor))
        base->holdStoreSync (hold);
}

void KwParamBase::beginUserEdit (juce::AudioProcessorValueTreeState& store)
{
    if (auto* base = dynamic_cast<KwParamBase*> (&store.processor))
        base->beginUserEdit();
    else if (store.undoManager != nullptr)
        store.undoManager->beginNewTransaction();
}

void KwParamBase::undoUserEdit (bool redo)
{
    if (valueTreeState != nullptr)
        flushStoreTree();
    userEditEnding();
    if (! (redo ? undoManager.canRedo() : undoManager.canUndo()))
        return;
    historyThread.store (juce::Thread::getCurrentThreadId());
    redo ? undoManager.redo() : undoManager.undo();
    historyThread.store (nullptr);
}

void KwParamBase::setValueToValueTree (int paramIndex, float plainValue)
{
    // NaN has no place in any range; infinities clamp to the range's ends like any other value.
    if (! juce::isPositiveAndBelow (paramIndex, paramIdsByIndex.size()) || std::isnan (plainValue))
        return;

    if (auto* param = valueTreeState->getParameter (paramIdsByIndex[paramIndex]))
    {
        const auto& range = param->getNormalisableRange();
        const float normalised = juce::jlimit (0.0f, 1.0f, (plainValue - range.start) / (range.end - range.start));
        // A value that stays as it is is no change: a host that records automation would write
        // every parameter of a restore of the same state as a move.
        if (const auto* kwParam = dynamic_cast<const KwParameter*> (param))
            if (range.snapToLegalValue (range.convertFrom0to1 (normalised)) == kwParam->getPlainValue())
                return;
        param->setValueNotifyingHost (normalised);
    }
}

juce::ValueTree KwParamBase::getUiStateTree() const
{
    if (valueTreeState == nullptr)
        return {};
    static const auto& uiStateName = *new juce::Identifier ("uistate");
    return valueTreeState->state.getChildWithName (uiStateName);
}

juce::String KwParamBase::getUiStateText (const juce::String& stem, int band) const
{
    return getUiStateTree().getProperty (stem + juce::String (band + 1)).toString();
}

juce::String KwParamBase::getFxOrder (int band) const
{
    return getUiStateText ("fxOrder", band);
}

juce::String KwParamBase::getFxHideStates (int band) const
{
    return getUiStateText ("fxHideStates", band);
}

double KwParamBase::getViewPos (int band) const
{
    // The text may come from a state file: "nan", "inf" or "1e20" must not become a scroll
    // position, which the window keeps as a whole number of pixels.
    const double position = getUiStateText ("bandViewPos", band).getDoubleValue();
    return std::isfinite (position) ? juce::jlimit (0.0, maxViewPos, position) : 0.0;
}
