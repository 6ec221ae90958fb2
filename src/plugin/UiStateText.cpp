/*
 * Splits the underscore-separated uistate texts into tokens, then checks, builds or rewrites them,
 * all through one tokenizer. A failed parse leaves its output untouched, while the hide and lock
 * readers mend bad tokens rather than refusing them.
 */
#include "UiStateText.h"

namespace kw::uistate
{
namespace
{
juce::StringArray tokens (const juce::String& text)
{
    juce::StringArray result;
    // Double quotes act as quote characters, so an underscore between them stays inside one token.
    result.addTokens (text, "_", "\"");
    return result;
}
} // namespace

bool isUnitOrder (const UnitOrder& order)
{
    std::array<bool, 5> seen {};
    for (const int unit : order)
    {
        // Out-of-range or repeated entries fail: 2_0_1_3_3 stops at the second 3.
        if (! juce::isPositiveAndBelow (unit, 5) || seen[(size_t) unit])
            return false;
        seen[(size_t) unit] = true;
    }
    return true;
}

bool parseUnitOrder (const juce::String& text, UnitOrder& order)
{
    const auto parts = tokens (text);
    if (parts.size() != 5)
        return false;

    UnitOrder parsed {};
    for (int i = 0; i < 5; ++i)
    {
        const auto& part = parts[i];
        // Allows exactly one character from 0 to 4, so signs, spaces and "10" are refused before
        // getIntValue reads them.
        if (part.isEmpty() || part.length() > 1 || ! part.containsOnly ("01234"))
            return false;
        parsed[(size_t) i] = part.getIntValue();
    }

    if (! isUnitOrder (parsed))
        return false;
    // Assigned only after every check passes, so a refused text leaves the caller's order as it
    // was.
    order = parsed;
    return true;
}

juce::String unitOrderText (const UnitOrder& order)
{
    juce::StringArray parts;
    for (const int unit : order)
        parts.add (juce::String (unit));
    return parts.joinIntoString ("_");
}

bool isHideStatesText (const juce::String& text)
{
    const auto parts = tokens (text);
    if (parts.size() != 5)
        return false;
    for (const auto& part : parts)
        if (part != "0" && part != "1")
            return false;
    return true;
}

juce::String hideStatesWith (const juce::String& text, int unit, bool hidden)
{
    if (text.isEmpty() || ! juce::isPositiveAndBelow (unit, 5))
        return {};

    const auto parts = tokens (text);
    juce::StringArray result;
    for (int i = 0; i < 5; ++i)
    {
        if (i == unit)
            result.add (hidden ? "1" : "0");
        else
            result.add (parts[i] == "1" ? "1" : "0");
    }
    return result.joinIntoString ("_");
}

LockFlags lockFlags (const juce::String& text)
{
    const auto parts = tokens (text);
    LockFlags flags {};
    for (int i = 0; i < (int) flags.size() && i < parts.size(); ++i)
        flags[(size_t) i] = parts[i].getIntValue() > 0;
    return flags;
}

juce::String lockText (const LockFlags& flags)
{
    juce::StringArray parts;
    for (const bool locked : flags)
        parts.add (locked ? "1" : "0");
    return parts.joinIntoString ("_");
}
} // namespace kw::uistate
