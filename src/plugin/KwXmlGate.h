#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Every XML text from outside (host chunks, preset archives, pasted text, unit presets, the
// settings file) passes this gate before the framework's reader sees it. That reader recurses
// once per nesting level, grows a text one entity at a time, searches the rest of the text for
// the ';' of every '&', files every attribute name in a global pool, and expands the entities
// of a document type declaration: a few kilobytes of the wrong text could take the stack or
// hold the thread for minutes. One linear scan checks the bounds below, which leave ample room
// for anything the plug-in writes (a state is some tens of kilobytes, one element of 626 short
// attributes; the settings file two levels of a few), and that every '&' starts a reference.
class KwXmlGate
{
public:
    static constexpr int maxTextBytes = 4 * 1024 * 1024;
    static constexpr int maxDepth = 64;
    static constexpr int maxElements = 4096;
    static constexpr int maxAttributes = 4096;
    static constexpr int maxEntities = 8192;
    // Characters of one attribute value: a full path name at most.
    static constexpr int maxValueLength = 4096;
    // Characters of a preset name (a file name, with room to spare), and of a tag or attribute name.
    static constexpr int maxNameLength = 512;

    // Refuses, with the reason, a text that breaks a bound, declares a document type or is not
    // plain element markup; never reads the text more than once.
    static juce::Result check (const juce::String& text);

    // The check, then the framework's reader (the outer element alone, or the whole tree);
    // nothing when either refuses. `problem` (optional) receives the reason.
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text, bool outerElementOnly,
                                                    juce::String* problem = nullptr);
};
