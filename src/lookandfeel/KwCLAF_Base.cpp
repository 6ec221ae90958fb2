#include "KwCLAF_Base.h"

#include "KwUncoveredRepaint.h"

namespace
{
using Face = KwFonts::Face;

struct NamedFace
{
    const char* name;
    Face face;
};

// First match wins. There is no medium weight among the embedded files: "Medium" shares the
// semi-bold face.
constexpr NamedFace typefaceTable[] = {
    { "Thin", Face::nunitoExtraLight }, { "Light", Face::nunitoLight },   { "Regular", Face::nunitoRegular },
    { "Medium", Face::nunitoSemiBold }, { "SemiBold", Face::nunitoSemiBold }, { "Bold", Face::nunitoBold },
    { "Black", Face::nunitoBlack },     { "Numb", Face::openSansBold },
};

// A menu item's text keeps this far from the row's sides, and this far from a sub-menu's arrow.
constexpr int popupMenuItemInset = 5;
constexpr int popupMenuTextGap = 3;

// Alert windows keep the framework's classic button placement; the text starts this far right of
// an icon.
constexpr int alertIconSpace = 80;
// The icon stands whole inside the window, this far from its top and left edges and from the text.
constexpr int alertIconMargin = 10;

juce::Font boldFontWithPointHeight (const juce::String& typefaceName, float pointHeight)
{
    return juce::Font (typefaceName, 1.0f, juce::Font::bold).withPointHeight (pointHeight);
}
} // namespace

KwFonts::Face KwCLAF_Base::faceForTypefaceName (const juce::String& typefaceName)
{
    for (const auto& entry : typefaceTable)
        if (typefaceName == entry.name)
            return entry.face;

    return Face::nunitoSemiBold;
}

juce::Typeface::Ptr KwCLAF_Base::getTypefaceForFont (const juce::Font& font)
{
    const auto file = KwFonts::getFontFile (faceForTypefaceName (font.getTypefaceName()));
    return juce::Typeface::createSystemTypefaceFor (file.data, file.size);
}

juce::AlertWindow* KwCLAF_Base::createAlertWindow (const juce::String& title, const juce::String& message,
                                                   const juce::String& button1, const juce::String& button2,
                                                   const juce::String& button3, juce::MessageBoxIconType iconType,
                                                   int numButtons, juce::Component* associatedComponent)
{
    // The classic placement: the newer look would grow the window by 50 and move the buttons.
    return juce::LookAndFeel_V2::createAlertWindow (title, message, button1, button2, button3, iconType,
                                                    numButtons, associatedComponent);
}

int KwCLAF_Base::alertIconSize (int alertHeight, int textAreaHeight, bool crowded)
{
    auto size = juce::jmax (0, juce::jmin (alertIconSpace - alertIconMargin, alertHeight - 2 * alertIconMargin));

    if (crowded)
        size = juce::jmin (size, textAreaHeight + 50);

    return size;
}

void KwCLAF_Base::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                juce::TextLayout& textLayout)
{
    const auto w = alert.getWidth();
    const auto h = alert.getHeight();

    g.fillAll (juce::Colour (0xff000000));

    // The gradient ends beyond the right edge, so the window never quite reaches the light end.
    const auto background = alert.findColour (juce::AlertWindow::backgroundColourId);
    g.setGradientFill (juce::ColourGradient (background, 0.0f, (float) (h / 2), background.brighter (0.1f),
                                             (float) (int) (1.2f * (float) w), (float) (h / 2), false));
    g.fillRect (0, 0, w, h);

    g.setColour (background.brighter (0.5f));
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h), 1.0f);

    auto iconSpace = 0;
    const auto type = alert.getAlertType();

    if (type == juce::MessageBoxIconType::WarningIcon || type == juce::MessageBoxIconType::InfoIcon
        || type == juce::MessageBoxIconType::QuestionIcon)
    {
        const auto crowded = alert.containsAnyExtraComponents() || alert.getNumButtons() > 2;
        const auto size = alertIconSize (h, textArea.getHeight(), crowded);
        const juce::Rectangle<int> square (alertIconMargin, alertIconMargin, size, size);
        const auto squareF = square.toFloat();

        juce::Path icon;
        juce::uint32 colour;
        char character;

        if (type == juce::MessageBoxIconType::WarningIcon)
        {
            colour = 0x55ff5555;
            character = '!';
            icon.addTriangle (squareF.getCentreX(), squareF.getY(), squareF.getRight(), squareF.getBottom(),
                              squareF.getX(), squareF.getBottom());
            icon = icon.createPathWithRoundedCorners (5.0f);
        }
        else
        {
            colour = type == juce::MessageBoxIconType::InfoIcon ? 0x605555ffu : 0x40b69900u;
            character = type == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
            icon.addEllipse (squareF);
        }

        // The glyph is cut out of the shape by the even-odd rule.
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (juce::Font ((float) size * 0.9f, juce::Font::bold), juce::String::charToString (character),
                              squareF.getX(), squareF.getY(), squareF.getWidth(), squareF.getHeight(),
                              juce::Justification::centred, 1);
        glyphs.createPath (icon);
        icon.setUsingNonZeroWinding (false);

        g.setColour (juce::Colour (colour));
        g.fillPath (icon);
        iconSpace = alertIconSpace;
    }

    // A text colour that was set transparent would hide the message: it is always drawn opaque.
    // The layout's runs carry their own colours, so they are given it.
    const auto textColour = alert.findColour (juce::AlertWindow::textColourId).withAlpha ((juce::uint8) 0xff);
    for (int i = 0; i < textLayout.getNumLines(); ++i)
        for (auto* run : textLayout.getLine (i).runs)
            run->colour = textColour;

    g.setColour (textColour);
    textLayout.draw (g, textArea.withTrimmedLeft (iconSpace).toFloat());
}

int KwCLAF_Base::getAlertBoxWindowFlags()
{
    return juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasDropShadow;
}

int KwCLAF_Base::getAlertWindowButtonHeight()
{
    return 28;
}

juce::Font KwCLAF_Base::getAlertWindowTitleFont()
{
    return boldFontWithPointHeight ("Medium", (float) getAlertWindowButtonHeight() * 0.58f);
}

juce::Font KwCLAF_Base::getAlertWindowMessageFont()
{
    return boldFontWithPointHeight ("SemiBold", (float) getAlertWindowButtonHeight() * 0.6f);
}

juce::Font KwCLAF_Base::getAlertWindowFont()
{
    return boldFontWithPointHeight ("SemiBold", (float) getAlertWindowButtonHeight() * 0.45f);
}

float KwCLAF_Base::bubbleArrowBaseWidth (const juce::Rectangle<float>& body)
{
    return juce::jmin (15.0f, body.getWidth() * 0.2f, body.getHeight() * 0.2f);
}

void KwCLAF_Base::drawBubble (juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>& tip,
                              const juce::Rectangle<float>& body)
{
    juce::Path bubble;
    bubble.addBubble (body.reduced (0.5f), body.getUnion (juce::Rectangle<float> (tip.x, tip.y, 1.0f, 1.0f)), tip, 1.0f,
                      bubbleArrowBaseWidth (body));

    g.setColour (juce::Colour (0xff303030));
    g.fillPath (bubble);
    g.setColour (juce::Colour (0xff909090));
    g.strokePath (bubble, juce::PathStrokeType (1.0f));
}

void KwCLAF_Base::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
}

float KwCLAF_Base::popupMenuItemFontHeight (int itemHeight)
{
    const auto rowHeight = juce::jmax (0, itemHeight - 2);
    const auto height = (int) (0.78f * (float) itemHeight);
    return (float) juce::jmin (height, rowHeight);
}

void KwCLAF_Base::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                     bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                     const juce::String& text, const juce::String& shortcutKeyText,
                                     const juce::Drawable* icon, const juce::Colour* textColour)
{
    // Highlights and separators look the same in every menu of the window, whichever look draws it.
    auto& defaultLook = juce::LookAndFeel::getDefaultLookAndFeel();

    if (isSeparator)
    {
        const auto h = juce::jmax (0, area.getHeight());
        const auto top = juce::jmin (h, juce::roundToInt (0.5f * (float) h - 0.5f));
        g.setColour (defaultLook.findColour (juce::PopupMenu::textColourId).withAlpha ((juce::uint8) 0x4c));
        g.fillRect (area.getX() + 5, area.getY() + top, juce::jmax (0, area.getWidth() - 10), 1);
        return;
    }

    const auto colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (1);
    const auto rowHeight = r.getHeight();

    if (isHighlighted && isActive)
    {
        g.setColour (defaultLook.findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (defaultLook.findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (colour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    r.reduce (juce::jmin (popupMenuItemInset, area.getWidth() / 20), 0);

    const auto font = popupMenuItemFont (area.getHeight());
    g.setFont (font);

    // The icon square is kept even when empty, so all item texts line up.
    const auto iconArea = r.removeFromLeft (juce::jmin (r.getWidth(), rowHeight)).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                          1.0f);
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 5.0f, 0.0f), true));
    }

    if (hasSubMenu)
    {
        const auto arrow = popupMenuArrowWidth (area.getHeight());
        const auto x = (float) r.removeFromRight (juce::jmin ((int) arrow, r.getWidth())).getX();
        const auto cy = (float) (r.getY() + rowHeight / 2);

        juce::Path path;
        path.startNewSubPath (x, cy - arrow * 0.5f);
        path.lineTo (x + arrow * 0.6f, cy);
        path.lineTo (x, cy + arrow * 0.5f);
        g.strokePath (path, juce::PathStrokeType (popupMenuArrowStroke (arrow)));
    }

    r.removeFromRight (juce::jmin (popupMenuTextGap, r.getWidth()));
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r.withTrimmedTop ((int) (0.3f * (float) rowHeight)),
                    juce::Justification::centredRight, true);
    }
}

void KwCLAF_Base::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                             int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 10 : 10;
        return;
    }

    idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight
                                             : juce::roundToInt (getPopupMenuFont().getHeight() * 1.3f);
    // Wide enough for the text in the font it is drawn in, beside everything drawPopupMenuItem
    // puts in the row: the frame, the insets, the icon square, the gap and a sub-menu's arrow.
    const auto textWidth = (int) std::ceil (popupMenuItemFont (idealHeight).getStringWidthFloat (text));
    const auto iconSquare = juce::jmax (0, idealHeight - 2);
    // Two more pixels: the text's fit is judged on its glyphs' rounded positions.
    idealWidth = textWidth + 2 + 2 * popupMenuItemInset + iconSquare + (int) std::ceil (popupMenuArrowWidth (idealHeight))
                 + popupMenuTextGap + 2;
    // A narrower row has narrower insets (a twentieth of its width): its text would start left of
    // where the width above counts on.
    idealWidth = juce::jmax (idealWidth, 20 * popupMenuItemInset);
}

void KwCLAF_Base::preparePopupMenuWindow (juce::Component& newWindow)
{
    KwUncoveredRepaint::whenClosed (newWindow);
}

void KwCLAF_Base::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    // The zone is drawn over the rows of a scrolled menu. The framework's fades into them, which
    // leaves the cut-off end of the row beyond the edge showing: this one hides what it covers,
    // up to the row next to it, and leaves only the frame's outer line.
    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    g.fillRect (1, isScrollUpArrow ? 1 : 0, juce::jmax (0, width - 2), juce::jmax (0, height - 1));

    const auto middle = (float) width * 0.5f;
    const auto halfWidth = (float) height * 0.3f;
    const auto base = (float) height * (isScrollUpArrow ? 0.6f : 0.3f);
    const auto tip = (float) height * (isScrollUpArrow ? 0.3f : 0.6f);
    juce::Path arrow;
    arrow.addTriangle (middle - halfWidth, base, middle + halfWidth, base, middle, tip);
    g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.5f));
    g.fillPath (arrow);
}

juce::Font KwCLAF_Base::popupMenuItemFont (int itemHeight)
{
    return juce::Font ("Bold", popupMenuItemFontHeight (itemHeight), juce::Font::bold);
}

float KwCLAF_Base::popupMenuArrowWidth (int itemHeight)
{
    // The framework gives a row 1.3 times its font's height. A font of fixed size would leave the
    // arrow as large at half the design's size as at full size, and a dot at twice it.
    return 0.6f * getPopupMenuFont().withHeight ((float) juce::jmax (0, itemHeight) / 1.3f).getAscent();
}

float KwCLAF_Base::popupMenuArrowStroke (float arrowWidth)
{
    // Two pixels wide for an arrow of the design's menu, thinner or wider with it.
    return juce::jmax (1.0f, 0.22f * arrowWidth);
}

juce::Font KwCLAF_Base::getSliderPopupFont (juce::Slider& slider)
{
    return juce::Font ("Bold", (float) juce::roundToInt ((float) slider.getHeight() * 0.28f), juce::Font::bold);
}

int KwCLAF_Base::getSliderPopupPlacement (juce::Slider&)
{
    return juce::BubbleComponent::above | juce::BubbleComponent::below | juce::BubbleComponent::left
           | juce::BubbleComponent::right;
}

void KwCLAF_Base::drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path& outline,
                                            juce::Image& cachedImage)
{
    // The shadow is the costly part: each box renders it once and keeps it.
    if (cachedImage.isNull())
    {
        cachedImage = juce::Image (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
        juce::Graphics shadowGraphics (cachedImage);
        juce::DropShadow (juce::Colour (0xff000000), 8, { 0, 2 }).drawForPath (shadowGraphics, outline);
    }

    g.drawImageAt (cachedImage, 0, 0);
    g.setColour (box.findColour (juce::BubbleComponent::backgroundColourId));
    g.fillPath (outline);
    g.setColour (box.findColour (juce::BubbleComponent::outlineColourId));
    g.strokePath (outline, juce::PathStrokeType (2.5f));
}
