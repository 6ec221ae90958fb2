/*
 * Paints an effect unit's option switch in two passes that share state: the background pass
 * records the button's size, and the text pass for the same button reads it back. Captions in the
 * two-choice table get a body in the off colour with one half filled in the on colour, and two
 * captions side by side. Other captions get a single body, in the on colour while on, and one
 * centred caption. A disabled button shows only its body, and the "----" caption shows its body
 * and its caption in the off colour.
 */
#include "KwCLAF_FxButton.h"

#include "KwLookDrawing.h"

namespace
{
// Row i of this table belongs to key i of twoChoiceKeys, so both arrays must keep the same length
// and order.
const KwCLAF_FxButton::TwoChoices twoChoiceTexts[] = {
    { "LP", "HP", 0.93f }, { "+", "-", 1.7f }, { "Sin", "Tri", 0.93f }, { "1", "2", 0.93f }, { "4/1", "16/1", 0.68f },
};
const char* const twoChoiceKeys[] = { "LP/HP", "+/-", "Sin/Tri", "1/2", "4/1/8/1" };
constexpr const char* unusedSwitch = "----";

juce::Font boldFont (float pointHeight)
{
    return KwLookDrawing::boldWithPointHeight ("Bold", pointHeight);
}
} // namespace

KwCLAF_FxButton::~KwCLAF_FxButton() = default;

// Linear search by exact text; the returned pointer points into the static table.
const KwCLAF_FxButton::TwoChoices* KwCLAF_FxButton::twoChoicesFor (const juce::String& text)
{
    for (size_t i = 0; i < std::size (twoChoiceKeys); ++i)
        if (text == twoChoiceKeys[i])
            return &twoChoiceTexts[i];
    return nullptr;
}

void KwCLAF_FxButton::fillBody (juce::Graphics& g, const juce::Path& body, juce::Colour base, float lineAlpha) const
{
    const float lastRow = buttonBounds.getHeight() - 1.0f;
    // The gradient runs over 1.3 times the height, so the bottom edge never reaches the darkest
    // colour.
    g.setGradientFill (juce::ColourGradient (base.brighter (0.15f), 0.0f, 0.0f, base.darker (0.15f), 0.0f,
                                             1.3f * lastRow, false));
    g.fillPath (body);

    // The light line: the outline squeezed into the body and moved down, so only its top shows.
    const float k = lastRow > 0.0f ? (lastRow - 1.6f) / lastRow : 0.0f;
    const juce::PathStrokeType lineStroke { 1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };
    g.setColour (juce::Colours::white.withAlpha (lineAlpha));
    g.strokePath (body, lineStroke, juce::AffineTransform (1.0f, 0.0f, 0.0f, 0.0f, k, k));

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xcc));
    g.strokePath (body, lineStroke);
}

void KwCLAF_FxButton::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool shouldDrawButtonAsHighlighted, bool)
{
    const float w = (float) button.getWidth();
    const float h = (float) button.getHeight();
    // Stored for fillBody and drawButtonText, which use the size of the button whose background
    // was drawn last.
    buttonBounds = { 0.0f, 0.0f, w, h };
    bodyArea = { 1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f) };

    const auto text = button.getButtonText();
    const auto* choices = twoChoicesFor (text);
    const bool on = button.getToggleState();
    const bool active = button.isEnabled() && text != unusedSwitch;

    g.fillAll (juce::Colour (0xff494948));

    const auto onColour = button.findColour (juce::TextButton::buttonOnColourId);
    // Two-choice switches keep the off colour here and show their state by the filled half
    // instead.
    const auto base = on && active && choices == nullptr ? onColour : button.findColour (juce::TextButton::buttonColourId);
    const float brightness = (float) juce::jmax (base.getRed(), base.getGreen(), base.getBlue()) / 255.0f;
    // The light line scales with the square of the base's brightest channel, so dark bodies get
    // almost none: an opaque grey of 128 gives 0.4 × 0.502² ≈ 0.10.
    const float lineAlpha = base.getFloatAlpha() * 0.4f * brightness * brightness;

    juce::Path body;
    body.addRoundedRectangle (bodyArea, 3.0f);
    fillBody (g, body, base, lineAlpha);

    if (! active)
        return;

    if (choices != nullptr)
    {
        juce::Path half;
        const float halfWidth = w / 2.0f;
        if (on)
            half.addRoundedRectangle (halfWidth, 0.0f, halfWidth, h, 3.0f, 3.0f, false, true, false, true);
        else
            half.addRoundedRectangle (0.0f, 0.0f, halfWidth, h, 3.0f, 3.0f, true, false, true, false);
        fillBody (g, half, onColour, lineAlpha);
    }

    if (shouldDrawButtonAsHighlighted)
    {
        g.setColour (base.brighter (0.35f).withAlpha ((juce::uint8) 0x80));
        g.fillPath (body);
    }
}

void KwCLAF_FxButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    if (! button.isEnabled())
        return;

    const float w = buttonBounds.getWidth();
    const float h = buttonBounds.getHeight();
    // A 20-pixel-high button gives an inset of 3 and a 14-pixel text box, so "+"/"-" draw at 1.7 ×
    // 14 = 23.8 points and a plain caption at 12.74.
    const float inset = 0.15f * h;
    const juce::Rectangle<int> textBox (juce::roundToInt (inset), juce::roundToInt (inset),
                                        juce::roundToInt (juce::jmax (0.0f, w - 2.0f * inset)),
                                        juce::roundToInt (juce::jmax (0.0f, h - 2.0f * inset)));
    const float textHeight = (float) textBox.getHeight();

    const auto text = button.getButtonText();
    const bool on = button.getToggleState();
    const auto offColour = button.findColour (juce::TextButton::textColourOffId);
    const auto onColour = button.findColour (juce::TextButton::textColourOnId);

    if (const auto* choices = twoChoicesFor (text))
    {
        g.setFont (boldFont (choices->pointHeight * textHeight));
        const auto left = juce::Rectangle<float> (0.0f, 0.0f, w / 2.0f, h).toNearestInt();
        const auto right = juce::Rectangle<float> (w / 2.0f, 0.0f, w / 2.0f, h).toNearestInt();
        // The dark caption sits on the highlighted half, the current choice.
        g.setColour (on ? offColour : onColour);
        g.drawFittedText (choices->left, left, juce::Justification::centred, 1, 0.3f);
        g.setColour (on ? onColour : offColour);
        g.drawFittedText (choices->right, right, juce::Justification::centred, 1, 0.3f);
        return;
    }

    // The "----" caption stays in the off colour even when toggled on.
    g.setColour (on && text != unusedSwitch ? onColour : offColour);
    g.setFont (boldFont (0.91f * textHeight));
    g.drawFittedText (text, textBox, juce::Justification::centred, 1, 0.3f);
}
