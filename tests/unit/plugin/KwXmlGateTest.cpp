/*
 * Tests a gate that checks XML text against fixed bounds and refuses some constructs before the
 * framework's reader sees it. The bounds cover nesting depth, element, attribute and entity
 * counts, name and value lengths, and total bytes; the refused constructs include document types
 * and text after an instruction. The builders in the anonymous namespace make texts that sit
 * exactly at a bound or one step past it, and a table expects check to accept the first and refuse
 * the second. The other tests drive parse, which returns null and a reason on refusal, and keeps
 * only the outer element, child elements and attributes that a Names set allows. It can also read
 * only the outer element.
 */
#include "plugin/KwXmlGate.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
juce::String repeated (const juce::String& piece, int times)
{
    return juce::String::repeatedString (piece, times);
}

// Opens `levels` elements, then closes them all: nested (3) is <a><a><a></a></a></a>, three
// elements at depth 3.
juce::String nested (int levels)
{
    return repeated ("<a>", levels) + repeated ("</a>", levels);
}

// Numbers each attribute name so no two repeat: count 2 gives <r a0="1" a1="1"/>, and count 0
// gives a bare <r/>.
juce::String withAttributes (int count)
{
    juce::String text ("<r");
    for (int i = 0; i < count; ++i)
        text << " a" << i << "=\"1\"";
    return text + "/>";
}

juce::String siblings (int count)
{
    // The outer r counts as one element, so count - 1 children make exactly count elements:
    // siblings (3) is <r><v/><v/></r>.
    return "<r>" + repeated ("<v/>", count - 1) + "</r>";
}

// `count` entities spread over attribute values of a thousand each.
juce::String entitiesInValues (int count)
{
    juce::String text ("<r");
    // Each pass takes up to a thousand from count: 2500 gives a0 and a1 with 1000 entities each
    // and a2 with 500, and the total reaches count.
    for (int i = 0; count > 0; ++i, count -= 1000)
        text << " a" << i << "=\"" << repeated ("&lt;", juce::jmin (1000, count)) << "\"";
    return text + "/>";
}

juce::String valueOf (int length)
{
    // The value is `length` plain characters with no entities, so its length is exactly `length`.
    return "<r v=\"" + repeated ("x", length) + "\"/>";
}

// The names of the small texts below: an "r" holding "c"s, attribute "a".
KwXmlGate::Names smallNames (bool dropUnknownAttributes = true)
{
    // In order: the outer tag, the child elements allowed, the attributes allowed, and whether
    // unknown attributes are dropped (true) or cause the whole text to be refused (false).
    return { "r", { "c" }, { "a" }, dropUnknownAttributes };
}

} // namespace

// check alone decides each row, with no names involved, so only the bounds and the refused
// constructs are tested here.
TEST (KwXmlGate, EachBoundHoldsExactlyAtItsLimit)
{
    const int maxEntities = KwXmlGate::maxEntities;
    struct Row
    {
        const char* name;
        juce::String text;
        bool accepted;
    };
    // For the size rows, "<r/>" is 4 bytes, so maxTextBytes - 4 spaces make a text of exactly
    // maxTextBytes and maxTextBytes - 3 spaces one byte more.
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

    // The row's name goes into the failure message, so a failure names the bound that moved.
    for (const auto& row : rows)
        EXPECT_EQ (KwXmlGate::check (row.text).wasOk(), row.accepted) << row.name;
}

TEST (KwXmlGate, ParsesOnlyWhatPassesAndSaysWhy)
{
    juce::String problem;
    // The names allow "a" at every level, so this text is refused for its depth alone, and the
    // reason names the 64-level limit.
    EXPECT_EQ (KwXmlGate::parse (nested (200000), false, { "a", { "a" }, {}, true }, &problem), nullptr);
    EXPECT_EQ (problem, "it nests deeper than 64 levels");

    EXPECT_EQ (KwXmlGate::parse ("<r a=\"1\"", false, smallNames(), &problem), nullptr);
    EXPECT_EQ (problem, "it has an unterminated tag");

    // A text with no element fails no bound, and is reported as unreadable instead.
    EXPECT_EQ (KwXmlGate::parse ("just text", false, smallNames(), &problem), nullptr);
    EXPECT_EQ (problem, "it is not readable XML");

    EXPECT_EQ (KwXmlGate::parse ("<PROPERTIES><?p?>t</PROPERTIES>", false, { "PROPERTIES", {}, {}, true }, &problem), nullptr);
    EXPECT_EQ (problem, "it has text after a processing instruction");

    // Entities in values come back decoded: &lt;1&gt; reads as <1>.
    const auto tree = KwXmlGate::parse ("<r a=\"&lt;1&gt;\"><c/><c/></r>", false, smallNames());
    ASSERT_NE (tree, nullptr);
    EXPECT_EQ (tree->getStringAttribute ("a"), "<1>");
    EXPECT_EQ (tree->getNumChildElements(), 2);

    // Reading only the outer element leaves the c child out of the tree, although the names allow
    // it.
    const auto outer = KwXmlGate::parse ("<r a=\"1\"><c/></r>", true, smallNames());
    ASSERT_NE (outer, nullptr);
    EXPECT_EQ (outer->getNumChildElements(), 0);
}

TEST (KwXmlGate, PassesWhatTheFrameworkWrites)
{
    // Every character the framework escapes, and a state-sized element in its default format.
    juce::XmlElement element ("VUVOZIR2");
    element.setAttribute ("presetName", juce::String (juce::CharPointer_UTF8 ("Warm & \"wide\" <1> '\t\r\n' \xc3\xa9")));
    // 626 attributes stay within maxAttributes, since the text must pass.
    for (int i = 0; i < 626; ++i)
        element.setAttribute ("param" + juce::String (i), 0.300000011920929);
    element.createNewChildElement ("child")->addTextElement ("a < b & c");
    // With unknown attributes refused, each of the 627 attribute names has to be listed, or the
    // text would be refused.
    KwXmlGate::Names names { "VUVOZIR2", { "child" }, { "presetName" }, false };
    for (int i = 0; i < 626; ++i)
        names.attributes.insert ("param" + std::to_string (i));
    for (const auto& text : { element.toString(), element.toString (juce::XmlElement::TextFormat().singleLine()) })
    {
        const auto parsed = KwXmlGate::parse (text, false, names);
        ASSERT_NE (parsed, nullptr);
        // Attribute order is compared too, so an attribute dropped or moved by the gate would fail
        // here.
        EXPECT_TRUE (parsed->isEquivalentTo (&element, false));
    }
}

TEST (KwXmlGate, OnlyTheRoadsNamesReachTheReader)
{
    // Unknown attributes are left out wherever they stand, and every other keeps its own value.
    struct Row
    {
        const char* name;
        const char* text;
        std::vector<std::pair<const char*, const char*>> expected;
    };
    // These rows cover glued attributes, which are still split; duplicates, which both stay; and
    // values that hold a quote or a look-alike "a=", which must not be read as attributes.
    const Row rows[] = {
        { "first", "<r x=\"9\" a=\"1\"/>", { { "a", "1" } } },
        { "last", "<r a=\"1\" x=\"9\"/>", { { "a", "1" } } },
        { "between, no spaces", "<r a=\"1\"x=\"9\"a=\"2\"/>", { { "a", "1" }, { "a", "2" } } },
        { "right after the tag name", "<r x='&quot;a=\"5\"'\ta=\"1\"></r>", { { "a", "1" } } },
        { "value holding the other quote", "<r x='a=\"5\" b' a='1'/>", { { "a", "1" } } },
        { "on a child", "<r a=\"1\"><c y=\"2\" a=\"3\"/></r>", { { "a", "1" } } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // The default names drop unknown attributes, so x and y are removed and the text is not
        // refused.
        const auto xml = KwXmlGate::parse (row.text, false, smallNames());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "r");
        ASSERT_EQ (xml->getNumAttributes(), (int) row.expected.size());
        for (int i = 0; i < (int) row.expected.size(); ++i)
        {
            EXPECT_EQ (xml->getAttributeName (i), row.expected[(size_t) i].first);
            EXPECT_EQ (xml->getAttributeValue (i), row.expected[(size_t) i].second);
        }
        // Each child's y is removed too, leaving only its a.
        for (auto* child : xml->getChildIterator())
            EXPECT_EQ (child->getNumAttributes(), 1);
    }

    // Refused: another outer element (before anything is read), an element the road does not
    // have, and an unknown attribute where the road refuses them.
    struct Refusal
    {
        const char* text;
        bool outerOnly;
        bool dropUnknown;
        const char* problem;
    };
    // When the outer element is read alone, a foreign outer element is refused before anything
    // inside it is read. A leading comment does not hide the outer element.
    const Refusal refusals[] = {
        { "<other a=\"1\"/>", true, true, "its outer element is not \"r\"" },
        { "<!-- r --><other/><r/>", false, true, "its outer element is not \"r\"" },
        { "<r><d/></r>", false, true, "it holds an element of another kind" },
        { "<r><c><d/></c></r>", false, true, "it holds an element of another kind" },
        { "<r a=\"1\" x=\"2\"/>", false, false, "it holds an attribute of another kind" },
    };
    for (const auto& refusal : refusals)
    {
        juce::String problem;
        EXPECT_EQ (KwXmlGate::parse (refusal.text, refusal.outerOnly, smallNames (refusal.dropUnknown), &problem), nullptr)
            << refusal.text;
        EXPECT_EQ (problem, refusal.problem) << refusal.text;
    }

    // The name of a foreign outer element is handed back once the whole text passed the bounds.
    juce::String foreign;
    // The foreign outer element's name is handed back, although the text is refused.
    EXPECT_EQ (KwXmlGate::parse ("<other a=\"1\"><b/></other>", false, smallNames(), nullptr, &foreign), nullptr);
    EXPECT_EQ (foreign, "other");
    foreign.clear();
    // nested (100) goes past the 64-level depth bound, so the bounds fail first and no name is
    // handed back.
    EXPECT_EQ (KwXmlGate::parse ("<other a=\"1\">" + nested (100), false, smallNames(), nullptr, &foreign), nullptr);
    EXPECT_EQ (foreign, "");

    // The outer tag is compared ignoring case, as the framework's tag test does; elements inside an
    // outer element read alone are never met by the reader, so they are not looked at.
    EXPECT_NE (KwXmlGate::parse ("<R a=\"1\"/>", true, smallNames()), nullptr);
    // d is no allowed element and x is no allowed attribute, but with only the outer element read,
    // neither is looked at and the text passes.
    const auto outer = KwXmlGate::parse ("<r a=\"1\"><d x=\"1\"/></r>", true, smallNames());
    ASSERT_NE (outer, nullptr);
    EXPECT_EQ (outer->getStringAttribute ("a"), "1");
}
