/*
 * Paints the top bar's buttons. The background pass draws an outline whose corners round only
 * where the button has no neighbour, fills it while toggled or pressed, and thickens it under the
 * mouse. The text pass looks the text up in a fixed icon table and draws either the matching icon,
 * with a height-based margin, or a bold caption.
 */
#include "KwCLAF_PresetButton.h"

#include "KwLookDrawing.h"

void KwCLAF_PresetButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto w = button.getWidth();
    const auto h = button.getHeight();
    g.fillAll (button.findColour (juce::TextButton::buttonColourId));

    // Buttons 1 px or less in either direction keep only the flat fill.
    if (w - 1 <= 0 || h - 1 <= 0)
        return;

    const auto left = button.isConnectedOnLeft();
    const auto right = button.isConnectedOnRight();
    const auto top = button.isConnectedOnTop();
    const auto bottom = button.isConnectedOnBottom();
    juce::Path box;
    // The half-pixel inset puts the 1 px stroke on whole pixels. A corner stays round only if
    // neither side it touches is connected, e.g. connected on the left squares the top-left and
    // bottom-left corners.
    box.addRoundedRectangle (0.5f, 0.5f, (float) (w - 1), (float) (h - 1), 4.0f, 4.0f, ! (left || top),
                             ! (right || top), ! (left || bottom), ! (right || bottom));

    g.setColour (juce::Colour (0xff454545));
    g.strokePath (box, juce::PathStrokeType (1.0f));

    const auto onColour = button.findColour (juce::TextButton::buttonOnColourId);
    // The fill covers the grey outline, so a pressed or toggled button shows as a solid shape.
    if (button.getToggleState() || shouldDrawButtonAsDown)
    {
        g.setColour (onColour);
        g.fillPath (box);
    }

    if (shouldDrawButtonAsHighlighted)
    {
        g.setColour (onColour);
        // The hover outline is thicker, at 1.8 px, in the on colour.
        g.strokePath (box, juce::PathStrokeType (1.8f));
    }
}

const KwIcons::Icon* KwCLAF_PresetButton::iconFor (const juce::String& text, float& marginFactor)
{
    struct Entry
    {
        const char* text;
        const KwIcons::Icon* icon;
        float margin;
    };
    static const Entry entries[] = {
        { "<", &KwIcons::arrowLeftSvgData, 0.25f },  { ">", &KwIcons::arrowRightSvgData, 0.25f },
        { "Menu", &KwIcons::menuSvgData, 0.25f },    { "Undo", &KwIcons::undoSvgData, 0.15f },
        { "Redo", &KwIcons::redoSvgData, 0.15f },
    };

    // An exact, case-sensitive match is required; anything else returns nullptr and leaves
    // marginFactor untouched.
    for (const auto& entry : entries)
    {
        if (text == entry.text)
        {
            marginFactor = entry.margin;
            return entry.icon;
        }
    }
    return nullptr;
}

void KwCLAF_PresetButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto w = button.getWidth();
    const auto h = button.getHeight();
    const auto colour = button.findColour (button.getState() == juce::Button::buttonDown
                                               ? juce::TextButton::textColourOnId
                                               : juce::TextButton::textColourOffId);
    auto marginFactor = 0.0f;

    if (const auto* icon = iconFor (button.getButtonText(), marginFactor))
    {
        // Example: h = 24 with "<" gives m = 6, so the icon fills a full-width strip 12 px tall.
        const auto m = (int) (marginFactor * (float) h);
        g.setColour (colour);
        KwLookDrawing::fillIcon (g, *icon, juce::Rectangle<int> (0, m, w, juce::jmax (0, h - 2 * m)).toFloat());
        return;
    }

    // Captions are SemiBold at 60 % of the height and may squeeze to 30 %.
    KwLookDrawing::drawCaption (g, button.getButtonText(), button.getLocalBounds(),
                                KwLookDrawing::boldWithPointHeight ("SemiBold", 0.6f * (float) h), colour, 0.3f);
}
