#include "KwPresetNameStep.h"

KwPresetNameStep::KwPresetNameStep (const juce::Value& nameValue, juce::String& presetPath, juce::String newName,
                                    juce::String newPath)
    : path (presetPath), before { nameValue.toString(), presetPath }, after { std::move (newName), std::move (newPath) }
{
    name.referTo (nameValue);
}

bool KwPresetNameStep::perform()
{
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
    else if (! current.containsChar ('*'))
    {
        name = current + "*";
    }
}
