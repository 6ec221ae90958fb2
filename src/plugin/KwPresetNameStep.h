#pragma once

#include <juce_data_structures/juce_data_structures.h>

// A change of the shown preset name, and of the file the preset is saved to, as part of a step of
// the undo history, so that undo gives them back with the values ("init*" and no file after
// Initialize, the "*" of a first edit). A name that was changed outside the history since (a save
// names the state anew) is not overwritten by stepping: it only gains the "*" that says the
// values differ from it. Message thread only; the name and the path outlive the history.
class KwPresetNameStep : public juce::UndoableAction
{
public:
    // With shownLater the first perform only records the step: the caller shows the new name
    // itself when it is due, and an undo before then leaves the name as it is.
    KwPresetNameStep (const juce::Value& nameValue, juce::String& presetPath, juce::String newName,
                      juce::String newPath, bool shownLater = false);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return 1; }

private:
    struct Preset
    {
        juce::String name, path;
    };
    void step (const Preset& from, const Preset& to);

    juce::Value name;
    juce::String& path;
    Preset before, after;
    bool recordOnly;
};
