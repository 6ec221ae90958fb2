/*
 * Shared drawing helpers for the looks: a rectangle inset, icon filling, a bold font maker and
 * three text paths. drawBoldCaptionLabel builds a LabelText and passes it to drawLabel;
 * drawCaption handles button text. drawRaisedFace paints the face of the LFO buttons. Each helper
 * sets its own colour, gradient or font on the Graphics, so the caller's state is changed
 * afterwards.
 */
#include "KwLookDrawing.h"

namespace KwLookDrawing
{
juce::Rectangle<float> shrunk (juce::Rectangle<float> r, float d)
{
    // A 10 × 4 rectangle shrunk by 3 becomes 4 × 0, and its origin still moves by 3.
    return { r.getX() + d, r.getY() + d, juce::jmax (0.0f, r.getWidth() - 2.0f * d),
             juce::jmax (0.0f, r.getHeight() - 2.0f * d) };
}

void fillIcon (juce::Graphics& g, const KwIcons::Icon& icon, juce::Rectangle<float> frame)
{
    const auto path = icon.load();
    const auto bounds = path.getBounds();

    // Scaling needs area in both the frame and the icon's bounds. Otherwise the icon is filled in
    // its own coordinates.
    if (frame.getWidth() > 0.0f && frame.getHeight() > 0.0f && bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f)
        g.fillPath (path, path.getTransformToScaleToFit (frame, true, juce::Justification::centred));
    else
        g.fillPath (path);
}

void drawInnerFrame (juce::Graphics& g, juce::Component& component, juce::Colour colour)
{
    g.setColour (colour);
    g.drawRect (component.getLocalBounds(), 1);
}

juce::Font boldWithPointHeight (const juce::String& typefaceName, float pointHeight)
{
    return juce::Font (typefaceName, 1.0f, juce::Font::bold).withPointHeight (pointHeight);
}

void drawLabel (juce::Graphics& g, juce::Label& label, const LabelText& text)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    g.setColour (text.colour);
    g.setFont (text.font);
    // The text stays on one line and may be squeezed to minimumHorizontalScale of its width before
    // it is shortened.
    g.drawFittedText (label.getText(), text.area, text.justification, 1, text.minimumHorizontalScale);
}

void drawBoldCaptionLabel (juce::Graphics& g, juce::Label& label, float heightFactor)
{
    drawLabel (g, label,
               { juce::Font ("Bold", heightFactor * (float) label.getHeight(), juce::Font::bold),
                 label.findColour (juce::Label::textColourId), label.getLocalBounds(), label.getJustificationType(),
                 0.5f });
}

void drawRaisedFace (juce::Graphics& g, const juce::Path& outline, juce::Colour face, float innerHeight)
{
    const auto h = innerHeight;
    // The gradient ends at 1.3 times the height, so the face's bottom edge never reaches the full
    // dark colour. With h 20 the gradient ends at y 26.
    g.setGradientFill (juce::ColourGradient (face.brighter (0.15f), 0.0f, 0.0f, face.darker (0.15f), 0.0f, 1.3f * h,
                                             false));
    g.fillPath (outline);

    // The light line fades with dark faces: it is as strong as the face's brightest channel.
    const auto brightest = (float) juce::jmax (face.getRed(), face.getGreen(), face.getBlue()) / 255.0f;
    g.setColour (juce::Colours::white.withAlpha (0.4f * face.getFloatAlpha() * brightest * brightest));
    // The line is moved down a pixel and squeezed by (h - 1.6) / h, which is 0.92 for h 20, so it
    // sits just inside the edge. The h > 0 test avoids dividing by zero.
    const auto inside = h > 0.0f ? juce::AffineTransform::translation (0.0f, 1.0f).scaled (1.0f, (h - 1.6f) / h)
                                 : juce::AffineTransform();
    g.strokePath (outline, juce::PathStrokeType (1.0f), inside);

    // The dark edge is stroked last, so it covers the rim of the gradient and of the light line.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xcc));
    g.strokePath (outline, juce::PathStrokeType (1.0f));
}

void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                  juce::Colour colour, float minimumHorizontalScale)
{
    g.setColour (colour);
    g.setFont (font);
    g.drawFittedText (text, area, juce::Justification::centred, 1, minimumHorizontalScale);
}
} // namespace KwLookDrawing
