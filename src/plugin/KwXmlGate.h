#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <unordered_set>

// Every XML text from outside (host chunks, preset archives, pasted text, unit presets, the
// settings file) passes this gate before the framework's reader sees it. That reader recurses
// once per nesting level, grows a text one entity at a time, searches the rest of the text for
// the ';' of every '&', files every attribute name in a global pool, and expands the entities
// of a document type declaration: a few kilobytes of the wrong text could take the stack or
// hold the thread for minutes. One linear scan checks the bounds below, which leave ample room
// for anything the plug-in writes (a state is some tens of kilobytes, one element of 626 short
// attributes; the settings file two levels of a few), and that every '&' starts a reference.
//
// The reader also keeps every tag and attribute name it meets in the framework's global pool of
// names, which only sheds unused names every half minute or so and grows slower with every name
// it holds: a stream of texts carrying new names would slow every later read and grow the process.
// So each road names what its texts may carry, and the reader meets only those names.
class KwXmlGate
{
public:
    // The names of one road's texts.
    struct Names
    {
        // The outer element, compared ignoring case as the framework's tag test does. A text with
        // another outer element is refused before anything is read.
        juce::String rootTag;
        // Elements inside the outer one; any other is refused. Not looked at when only the outer
        // element is read, since the reader then never meets them.
        std::unordered_set<std::string> childTags;
        // Attribute names of any element the reader reads.
        std::unordered_set<std::string> attributes;
        // Whether an attribute with another name is left out of what the reader sees (a load
        // ignores names it does not know, so texts of later versions still load), or refuses the text.
        bool dropUnknownAttributes = true;
    };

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

    // The check and the names, then the framework's reader (the outer element alone, or the
    // whole tree) on the text without the attributes left out; nothing when either refuses.
    // `problem` (optional) receives the reason.
    // `foreignOuterTag` (optional) receives the outer element's name when that alone kept a text
    // out: the whole text is still checked against the bounds, so a caller can tell a readable text
    // of another kind from damaged input without the name ever reaching the reader.
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text, bool outerElementOnly,
                                                    const Names& names, juce::String* problem = nullptr,
                                                    juce::String* foreignOuterTag = nullptr);
};
