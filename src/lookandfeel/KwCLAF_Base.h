#pragma once

#include "resources/KwFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The plug-in's base look. The editor makes its one shared instance the framework's default before
// any child exists, so every font of the window is resolved here, and alert windows, menus, value
// bubbles and call-out boxes look the same whichever widget look a component carries. Every widget
// look derives from it and overrides only the drawing of its own widget.
class KwCLAF_Base : public juce::LookAndFeel_V4
{
public:
    KwCLAF_Base() = default;
    ~KwCLAF_Base() override = default;

    // Typeface names the looks ask for ("Bold", "SemiBold", "Numb" ...); any other name, the
    // framework's default sans-serif included, gets the semi-bold face. Case and blanks count.
    static KwFonts::Face faceForTypefaceName (const juce::String& typefaceName);

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    int getAlertBoxWindowFlags() override;
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                     const juce::Rectangle<float>& body) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    // A menu that is a window of the desktop leaves no picture of itself behind when it closes.
    void preparePopupMenuWindow (juce::Component& newWindow) override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;

    juce::Font getSliderPopupFont (juce::Slider&) override;
    int getSliderPopupPlacement (juce::Slider&) override;

    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path& outline,
                                   juce::Image& cachedImage) override;

    // Geometry the drawings above share with their tests.
    static int alertIconSize (int alertHeight, int textAreaHeight, bool crowded);
    static float bubbleArrowBaseWidth (const juce::Rectangle<float>& body);
    static float popupMenuItemFontHeight (int itemHeight);
    static juce::Font popupMenuItemFont (int itemHeight);
    // A sub-menu's arrow in a row `itemHeight` high: sized by the framework's menu font at the
    // height that fills such a row, so that it follows the content's scale as the text does.
    float popupMenuArrowWidth (int itemHeight);
    static float popupMenuArrowStroke (float arrowWidth);

private:

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwCLAF_Base)
};
