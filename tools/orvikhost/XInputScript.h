#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Plays a user's mouse at the hosted editor through the X server (XTest), so events reach the
// plug-in's own window exactly as a real pointer's would, then reports what the host sees.
//
// Steps, separated by ";", coordinates relative to the editor's top-left corner:
//   move X,Y   down   up   click X,Y   rclick X,Y   dblclick X,Y   drag X,Y>X,Y   wait MS
//   key NAME (an X key name: Return, Escape, a)   shot FILE (a PNG of the screen where the editor is)
//   wheel X,Y,N (N notches, positive up)   params (prints "param INDEX VALUE" for every parameter)
//   windows (prints "host 0xID", "host at X,Y size WxH" and for every other top-level window that is
//   shown or transient "window 0xID shown|hidden transient-for 0xID above yes|no override yes|no at
//   X,Y size WxH", bottom to top)   param INDEX (prints one)   level (prints "level RMS" of the latest audio block's left output)
//   until INDEX=V | INDEX>V | INDEX<V | level<V ... (runs the host until the parameter's normalised
//   value or the level gets there, at most 20 s, then goes on either way)
// The script starts once the plug-in's window shows inside the host's (at most 20 s).
namespace orvikhost
{
// Returns false (with a message on stderr) for a step it cannot read or when X is missing.
bool runXInputScript (juce::AudioPluginInstance& plugin, juce::Component& editor, const juce::String& script,
                      std::function<float()> outputLevel = {});
} // namespace orvikhost
