#include "plugin/KwXmlGate.h"

#include <gtest/gtest.h>

namespace
{
juce::String repeated (const juce::String& piece, int times)
{
    return juce::String::repeatedString (piece, times);
}

juce::String nested (int levels)
{
    return repeated ("<a>", levels) + repeated ("</a>", levels);
}

juce::String withAttributes (int count)
{
    juce::String text ("<r");
    for (int i = 0; i < count; ++i)
        text << " a" << i << "=\"1\"";
    return text + "/>";
}

juce::String siblings (int count)
{
    return "<r>" + repeated ("<v/>", count - 1) + "</r>";
}

// `count` entities spread over attribute values of a thousand each.
juce::String entitiesInValues (int count)
{
    juce::String text ("<r");
    for (int i = 0; count > 0; ++i, count -= 1000)
        text << " a" << i << "=\"" << repeated ("&lt;", juce::jmin (1000, count)) << "\"";
    return text + "/>";
}

juce::String valueOf (int length)
{
    return "<r v=\"" + repeated ("x", length) + "\"/>";
}
} // namespace

TEST (KwXmlGate, EachBoundHoldsExactlyAtItsLimit)
{
    const int maxEntities = KwXmlGate::maxEntities;
    struct Row
    {
        const char* name;
        juce::String text;
        bool accepted;
    };
    const Row rows[] = {
        { "nesting at the limit", nested (KwXmlGate::maxDepth), true },
        { "nesting one deeper", nested (KwXmlGate::maxDepth + 1), false },
        { "unclosed nesting", repeated ("<a>", 100000), false },
        { "self-closed elements do not nest", "<r>" + repeated ("<a/>", 100) + "</r>", true },
        { "elements at the limit", siblings (KwXmlGate::maxElements), true },
        { "one element more", siblings (KwXmlGate::maxElements + 1), false },
        { "attributes at the limit", withAttributes (KwXmlGate::maxAttributes), true },
        { "one attribute more", withAttributes (KwXmlGate::maxAttributes + 1), false },
        { "entities at the limit", "<r>" + repeated ("&amp;", maxEntities) + "</r>", true },
        { "one entity more, in text", "<r>" + repeated ("&amp;", maxEntities + 1) + "</r>", false },
        { "one entity more, in values", entitiesInValues (maxEntities + 1), false },
        { "entities at the limit, in values", entitiesInValues (maxEntities), true },
        // The framework's reader looks for the ';' of every '&' through the rest of the text.
        { "ampersands without semicolons", "<r a=\"" + repeated ("&", 1000) + "\">" + repeated ("&x ", 8000) + ";</r>", false },
        { "bare ampersand", "<r a=\"fish & chips\"/>", false },
        { "entity name running on", "<r>&" + repeated ("a", 40) + ";</r>", false },
        { "numeric entities", "<r a=\"&#10;&#x10FFFF;&#9;\"/>", true },
        { "tag name at the limit", "<" + repeated ("t", KwXmlGate::maxNameLength) + "/>", true },
        { "tag name one longer", "<" + repeated ("t", KwXmlGate::maxNameLength + 1) + "/>", false },
        { "attribute name one longer", "<r " + repeated ("a", KwXmlGate::maxNameLength + 1) + "=\"1\"/>", false },
        { "value at the limit", valueOf (KwXmlGate::maxValueLength), true },
        { "value one longer", valueOf (KwXmlGate::maxValueLength + 1), false },
        { "size at the limit", "<r/>" + repeated (" ", KwXmlGate::maxTextBytes - 4), true },
        { "one byte more", "<r/>" + repeated (" ", KwXmlGate::maxTextBytes - 3), false },
        { "document type", "<!DOCTYPE r [<!ENTITY e \"x\">]><r a=\"&e;\"/>", false },
        { "lower-case document type", "<!doctype r><r/>", false },
        { "declaration inside", "<r><!ENTITY e \"x\"></r>", false },
        { "header, comments, instructions, character data and single quotes",
          "<?xml version=\"1.0\"?>\r\n<!-- c --><r a='1' b = \"<&quot;>\"><?p x?><![CDATA[<<<]]>t</r>", true },
        // The framework's reader loops for ever on text after an instruction inside an element.
        { "text after an instruction inside an element", "<r><?p x?>t</r>", false },
        { "an entity after an instruction, space and a comment between", "<r>\r\n<?p?> <!-- c -->&amp;</r>", false },
        { "text after an instruction and an element", "<r><?p?>\n<c/>t</r>", true },
        { "text after an instruction outside the element", "<?p?>\n<r/>\n", true },
        { "unterminated comment", "<r/><!-- ", false },
        { "unterminated value", "<r a=\"1/>", false },
        { "value without quotes", "<r a=1/>", false },
        { "attribute without value", "<r a/>", false },
        { "closing tag without element", "<r/></r>", false },
        { "tag without name", "<>", false },
    };

    for (const auto& row : rows)
        EXPECT_EQ (KwXmlGate::check (row.text).wasOk(), row.accepted) << row.name;
}

TEST (KwXmlGate, ParsesOnlyWhatPassesAndSaysWhy)
{
    juce::String problem;
    EXPECT_EQ (KwXmlGate::parse (nested (200000), false, &problem), nullptr);
    EXPECT_EQ (problem, "it nests deeper than 64 levels");

    EXPECT_EQ (KwXmlGate::parse ("<r a=\"1\"", false, &problem), nullptr);
    EXPECT_EQ (problem, "it has an unterminated tag");

    EXPECT_EQ (KwXmlGate::parse ("just text", false, &problem), nullptr);
    EXPECT_EQ (problem, "it is not readable XML");

    EXPECT_EQ (KwXmlGate::parse ("<PROPERTIES><?p?>t</PROPERTIES>", false, &problem), nullptr);
    EXPECT_EQ (problem, "it has text after a processing instruction");

    const auto tree = KwXmlGate::parse ("<r a=\"&lt;1&gt;\"><c/><c/></r>", false);
    ASSERT_NE (tree, nullptr);
    EXPECT_EQ (tree->getStringAttribute ("a"), "<1>");
    EXPECT_EQ (tree->getNumChildElements(), 2);

    const auto outer = KwXmlGate::parse ("<r a=\"1\"><c/></r>", true);
    ASSERT_NE (outer, nullptr);
    EXPECT_EQ (outer->getNumChildElements(), 0);
}

TEST (KwXmlGate, PassesWhatTheFrameworkWrites)
{
    // Every character the framework escapes, and a state-sized element in its default format.
    juce::XmlElement element ("VUVOZIR2");
    element.setAttribute ("presetName", juce::String (juce::CharPointer_UTF8 ("Warm & \"wide\" <1> '\t\r\n' \xc3\xa9")));
    for (int i = 0; i < 626; ++i)
        element.setAttribute ("param" + juce::String (i), 0.300000011920929);
    element.createNewChildElement ("child")->addTextElement ("a < b & c");
    for (const auto& text : { element.toString(), element.toString (juce::XmlElement::TextFormat().singleLine()) })
    {
        const auto parsed = KwXmlGate::parse (text, false);
        ASSERT_NE (parsed, nullptr);
        EXPECT_TRUE (parsed->isEquivalentTo (&element, false));
    }
}
