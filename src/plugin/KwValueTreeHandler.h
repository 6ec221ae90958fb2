/*
 * Subclasses build `valueTreeState` and hand it out through getValueTreeState; the shared fields
 * are public for them to read.
 */
#pragma once

#include "VuVOZIR2_ParamProfile.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Owns the parameter store, its undo manager and the parameter table.
class KwValueTreeHandler
{
public:
    KwValueTreeHandler();
    virtual ~KwValueTreeHandler() = default;

    virtual juce::AudioProcessorValueTreeState* getValueTreeState() = 0;

protected:
    std::unique_ptr<juce::AudioProcessorValueTreeState> valueTreeState;

public:
    // JUCE's arguments: up to 30000 units kept, and never fewer than 30 transactions.
    juce::UndoManager undoManager { 30000, 30 };
    const VuVOZIR2_ParamProfile& paramProfile = VuVOZIR2_ParamProfile::shared();
    bool paramsReady = false;
    juce::Array<juce::String> paramIdsByIndex;
    juce::CriticalSection valueTreeLock;
};
