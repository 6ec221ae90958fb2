#include "KwXmlGate.h"

#include <utility>
#include <vector>

namespace
{
using Pointer = juce::String::CharPointerType;

bool isNameCharacter (juce::juce_wchar c) noexcept
{
    // The characters the framework's reader takes into a tag or attribute name.
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
}

bool startsWith (Pointer p, const char* ascii) noexcept
{
    return p.compareUpTo (juce::CharPointer_ASCII (ascii), (int) std::strlen (ascii)) == 0;
}

// Moves `p` past the next `terminator`; false when the text ends first.
bool skipPast (Pointer& p, const char* terminator) noexcept
{
    const auto index = p.indexOf (juce::CharPointer_ASCII (terminator));
    if (index < 0)
        return false;
    p += index + (int) std::strlen (terminator);
    return true;
}

// Byte ranges of the text that the reader is not to see.
using Cuts = std::vector<std::pair<size_t, size_t>>;

class Scanner
{
public:
    // Without `names` only the bounds are checked.
    Scanner (const juce::String& text, const KwXmlGate::Names* n, bool outerOnly)
        : p (text.getCharPointer()), start (p.getAddress()), names (n), outerElementOnly (outerOnly)
    {
    }

    Cuts cuts;
    // The outer element's name when it is not the road's; nothing of the text is read then.
    juce::String foreignOuterTag;

    juce::Result run()
    {
        while (! p.isEmpty())
        {
            const auto c = p.getAndAdvance();
            if (textForbidden && c != '<' && ! isSpace (c))
                return fail ("it has text after a processing instruction");
            if (c == '&')
            {
                if (const auto problem = entity(); problem.isNotEmpty())
                    return fail (problem);
            }
            else if (c == '<')
            {
                if (const auto problem = markup(); problem.isNotEmpty())
                    return fail (problem);
            }
        }
        return juce::Result::ok();
    }

private:
    Pointer p;
    const char* const start;
    const KwXmlGate::Names* const names;
    const bool outerElementOnly;
    // Whether the reader reads the attributes of the element being scanned.
    bool attributesRead = false;
    int depth = 0, elements = 0, attributes = 0, entities = 0;
    // Inside an element, the framework's reader skips a processing instruction as if it were
    // space, then takes what follows for text and goes back to the instruction to read it: text
    // after one (spaces and comments between) loops it for ever. Only markup may follow.
    bool textForbidden = false;

    // Space by the strictest reading: the framework's reader takes more characters for space,
    // none fewer.
    static bool isSpace (juce::juce_wchar c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    static juce::Result fail (const juce::String& why) { return juce::Result::fail (why); }

    // After an '&': a reference closed by ';' within a few characters. The framework's reader
    // would search the rest of the text for the ';', once for every '&'.
    juce::String entity()
    {
        if (++entities > KwXmlGate::maxEntities)
            return "it holds too many entities";
        auto q = p;
        for (int length = 0; length <= maxEntityLength; ++length)
        {
            const auto c = q.getAndAdvance();
            if (c == ';')
                return length > 0 ? juce::String() : "it has an empty entity";
            if (! isNameCharacter (c) && c != '#')
                break;
        }
        return "it has a malformed entity";
    }

    // The longest reference the plug-in's texts could hold is "&#x10FFFF;".
    static constexpr int maxEntityLength = 32;

    void skipWhitespace() noexcept { p.incrementToEndOfWhitespace(); }

    // False when the name runs longer than any name the plug-in writes.
    bool skipName() noexcept
    {
        for (int length = 0; isNameCharacter (*p); ++length, ++p)
            if (length >= KwXmlGate::maxNameLength)
                return false;
        return true;
    }

    // The text after a '<'; empty when it is fine, else the reason.
    juce::String markup()
    {
        const bool afterInstruction = std::exchange (textForbidden, false);
        if (startsWith (p, "!--"))
        {
            textForbidden = afterInstruction;
            return skipPast (p, "-->") ? juce::String() : "it has an unterminated comment";
        }
        if (startsWith (p, "![CDATA["))
            return skipPast (p, "]]>") ? juce::String() : "it has an unterminated character section";
        // A document type (and with it every entity definition) or any other declaration.
        if (*p == '!')
            return "it holds a declaration";
        if (*p == '?')
        {
            textForbidden = depth > 0;
            return skipPast (p, "?>") ? juce::String() : "it has an unterminated processing instruction";
        }
        if (*p == '/')
        {
            if (--depth < 0)
                return "it has a closing tag without its element";
            return skipPast (p, ">") ? juce::String() : "it has an unterminated closing tag";
        }
        return startTag();
    }

    juce::String startTag()
    {
        skipWhitespace();
        const auto nameStart = p;
        if (! skipName())
            return "it has a tag name that is too long";
        if (p == nameStart)
            return "it has a tag without a name";
        if (++elements > KwXmlGate::maxElements)
            return "it holds too many elements";
        if (++depth > KwXmlGate::maxDepth)
            return "it nests deeper than " + juce::String (KwXmlGate::maxDepth) + " levels";
        if (const auto problem = checkTagName (nameStart); problem.isNotEmpty())
            return problem;

        for (;;)
        {
            skipWhitespace();
            if (*p == '/' && p[1] == '>')
            {
                p += 2;
                --depth;
                return {};
            }
            if (*p == '>')
            {
                ++p;
                return {};
            }
            if (const auto problem = attribute(); problem.isNotEmpty())
                return problem;
        }
    }

    static std::string nameBetween (Pointer first, Pointer end) { return std::string (first.getAddress(), end.getAddress()); }
    size_t offsetOf (Pointer q) const { return (size_t) (q.getAddress() - start); }

    // The element's name, just scanned (up to `p`); also decides whether its attributes are read.
    juce::String checkTagName (Pointer nameStart)
    {
        const bool isOuter = elements == 1;
        attributesRead = names != nullptr && (isOuter || ! outerElementOnly) && foreignOuterTag.isEmpty();
        if (! attributesRead)
            return {};
        if (isOuter)
        {
            // The rest is still checked against the bounds, but nothing of it will be read.
            if (const juce::String tag (nameStart, p); ! tag.equalsIgnoreCase (names->rootTag))
            {
                foreignOuterTag = tag;
                attributesRead = false;
            }
            return {};
        }
        return names->childTags.count (nameBetween (nameStart, p)) > 0 ? juce::String() : "it holds an element of another kind";
    }

    // A complete attribute: its name from `nameStart` to `nameEnd`, its value just scanned.
    juce::String checkAttributeName (Pointer nameStart, Pointer nameEnd)
    {
        if (! attributesRead || names->attributes.count (nameBetween (nameStart, nameEnd)) > 0)
            return {};
        if (! names->dropUnknownAttributes)
            return "it holds an attribute of another kind";
        cuts.emplace_back (offsetOf (nameStart), offsetOf (p));
        return {};
    }

    juce::String attribute()
    {
        const auto nameStart = p;
        if (! skipName())
            return "it has an attribute name that is too long";
        if (p == nameStart)
            return p.isEmpty() ? "it has an unterminated tag" : "it has an illegal character in a tag";
        const auto nameEnd = p;
        if (++attributes > KwXmlGate::maxAttributes)
            return "it holds too many attributes";
        skipWhitespace();
        if (*p != '=')
            return "it has an attribute without a value";
        ++p;
        skipWhitespace();
        const auto quote = *p;
        if (quote != '"' && quote != '\'')
            return "it has an attribute value without quotes";
        ++p;

        for (int length = 0;; ++length)
        {
            if (length > KwXmlGate::maxValueLength)
                return "it has an attribute value longer than " + juce::String (KwXmlGate::maxValueLength) + " characters";
            const auto c = p.getAndAdvance();
            if (c == 0)
                return "it has an unterminated attribute value";
            if (c == quote)
                return checkAttributeName (nameStart, nameEnd);
            if (c == '&')
                if (const auto problem = entity(); problem.isNotEmpty())
                    return problem;
        }
    }
};
} // namespace

juce::Result KwXmlGate::check (const juce::String& text)
{
    // A juce::String holds UTF-8: its byte count is what the text takes in memory and on disk.
    if (text.getNumBytesAsUTF8() > (size_t) maxTextBytes)
        return juce::Result::fail ("it is larger than " + juce::String (maxTextBytes / (1024 * 1024)) + " MB");
    return Scanner (text, nullptr, false).run();
}

std::unique_ptr<juce::XmlElement> KwXmlGate::parse (const juce::String& text, bool outerElementOnly, const Names& names,
                                                    juce::String* problem, juce::String* foreignOuterTag)
{
    auto report = [problem] (const juce::String& why)
    {
        if (problem != nullptr)
            *problem = why;
        return nullptr;
    };

    if (text.getNumBytesAsUTF8() > (size_t) maxTextBytes)
        return report ("it is larger than " + juce::String (maxTextBytes / (1024 * 1024)) + " MB");
    Scanner scanner (text, &names, outerElementOnly);
    if (const auto checked = scanner.run(); checked.failed())
        return report (checked.getErrorMessage());
    if (scanner.foreignOuterTag.isNotEmpty())
    {
        if (foreignOuterTag != nullptr)
            *foreignOuterTag = scanner.foreignOuterTag;
        return report ("its outer element is not \"" + names.rootTag + "\"");
    }

    // Each attribute left out becomes one space, so the names beside it stay apart.
    auto readable = text;
    if (! scanner.cuts.empty())
    {
        const auto* bytes = text.toRawUTF8();
        juce::MemoryOutputStream kept (text.getNumBytesAsUTF8());
        size_t from = 0;
        for (const auto& [first, end] : scanner.cuts)
        {
            kept.write (bytes + from, first - from);
            kept.writeByte (' ');
            from = end;
        }
        kept.write (bytes + from, text.getNumBytesAsUTF8() - from);
        readable = kept.toUTF8();
    }

    juce::XmlDocument document (readable);
    auto element = document.getDocumentElement (outerElementOnly);
    if (element == nullptr)
        return report ("it is not readable XML");
    return element;
}
