/*
 * Swaps the shown preset name and its file path between the recorded before and after pairs; a
 * name that matches neither pair was changed elsewhere and only gains a "*".
 */
#include "KwPresetNameStep.h"

#include <utility>

KwPresetNameStep::KwPresetNameStep (const juce::Value& nameValue, juce::String& presetPath, juce::String newName,
                                    juce::String newPath, bool shownLater)
    : path (presetPath), before { nameValue.toString(), presetPath }, after { std::move (newName), std::move (newPath) },
      recordOnly (shownLater)
{
    name.referTo (nameValue);
}

bool KwPresetNameStep::perform()
{
    // std::exchange clears the flag, so only the first perform skips the step; any redo after an
    // undo does step.
    if (std::exchange (recordOnly, false))
        return true;
    step (before, after);
    return true;
}

bool KwPresetNameStep::undo()
{
    step (after, before);
    return true;
}

void KwPresetNameStep::step (const Preset& from, const Preset& to)
{
    const auto current = name.toString();
    if (current == from.name && path == from.path)
    {
        name = to.name;
        path = to.path;
    }
    else if (current == to.name && path == to.path)
    {
        // Already there: a name recorded before it was shown, stepped back before it was.
    }
    else if (! current.containsChar ('*'))
    {
        // The check above keeps a second "*" off: "bass*" stays "bass*".
        name = current + "*";
    }
}
