/*
 * Tests each button look by building a TextButton inside a sized panel, painting it through a
 * RecordingContext and checking what was drawn. ButtonUnderTest applies the look, text, bounds and
 * one Colours set. paint() runs the framework's full component paint and copies out the recorded
 * filled paths, fonts and glyph colours along with the pixels. Each test first creates a
 * looktest::ScopedBaseLook and gets its look through a SharedResourcePointer. Table rows then vary
 * the text, toggle state, mouse state, connected edges or size, and each row's expectations are
 * written in terms of the same Colours it was painted with.
 */
#include "LookTestSupport.h"
#include "lookandfeel/KwCLAF_BandCtrlButton.h"
#include "lookandfeel/KwCLAF_FlatButton.h"
#include "lookandfeel/KwCLAF_LockButton.h"
#include "lookandfeel/KwCLAF_MenuButton.h"
#include "lookandfeel/KwCLAF_ModSelButton.h"
#include "lookandfeel/KwCLAF_PowerButton2.h"
#include "lookandfeel/KwCLAF_PresetButton.h"
#include "lookandfeel/KwCLAF_RcButton2.h"
#include "lookandfeel/KwCLAF_ShowHideArrowButton.h"
#include "lookandfeel/KwCLAF_UpDownButton.h"

using looktest::colourNear;
using looktest::RecordingContext;

namespace
{
// The four TextButton colour ids the looks read, grouped so that one value both colours a button
// and names the colours expected for each of its states.
struct Colours
{
    juce::Colour button, buttonOn, textOff, textOn;
};

// The top bar's colours, and those of the effect-unit and strip buttons.
const Colours presetBar { juce::Colour (0xff262624), juce::Colour (0xffcccccc), juce::Colour (0xffa9a9a9),
                          juce::Colour (0xff202020) };
// Used by all the icon-button tests; an icon is expected in textOn only where a row's activeColour
// is set, otherwise in textOff.
const Colours unitButtons { juce::Colour (0xff373736), juce::Colour (0xff282826), juce::Colour (0xff707070),
                            juce::Colour (0xffeeeeee) };
const Colours stripToggles { juce::Colour (0xff474744), juce::Colour (0xffeeeeee), juce::Colour (0xff959595),
                             juce::Colour (0xff202020) };

// Sets all four ids so the look under test draws from these values rather than defaults, which
// lets each test compare painted colours against the same Colours it passed in.
void colour (juce::TextButton& button, const Colours& c)
{
    button.setColour (juce::TextButton::buttonColourId, c.button);
    button.setColour (juce::TextButton::buttonOnColourId, c.buttonOn);
    button.setColour (juce::TextButton::textColourOffId, c.textOff);
    button.setColour (juce::TextButton::textColourOnId, c.textOn);
}

// The result of one paint pass: the rendered pixels plus the filled paths, fonts and glyph colours
// the recording context collected.
struct Painted
{
    juce::Image image;
    std::vector<RecordingContext::FilledPath> paths;
    std::vector<juce::Font> fonts;
    std::vector<juce::Colour> glyphColours;
};

// Paints the button as the framework does: its look's background, then its text.
Painted paint (juce::TextButton& button)
{
    // The image is exactly the button's size, so pixel (0, 0) is the button's top-left corner and
    // the edge probes below land on the button's own edges.
    Painted painted { looktest::blankImage (button.getWidth(), button.getHeight()), {}, {}, {} };
    RecordingContext context (painted.image);
    {
        juce::Graphics g (context);
        // Passing true ignores the component's alpha level; the call runs the same
        // background-then-text path as a real repaint.
        button.paintEntireComponent (g, true);
    }
    painted.paths = context.paths;
    painted.fonts = context.fonts;
    painted.glyphColours = context.glyphColours;
    return painted;
}

// A button placed as it would be in an editor: a visible child of a panel of the same size, so
// disabling the panel also disables the button.
struct ButtonUnderTest
{
    // Declared before the button, so the button is destroyed first and leaves a panel that still
    // exists.
    juce::Component panel;
    juce::TextButton button;

    ButtonUnderTest (juce::LookAndFeel& look, const juce::String& text, int w, int h, const Colours& c)
    {
        panel.setSize (w, h);
        panel.addAndMakeVisible (button);
        button.setLookAndFeel (&look);
        button.setButtonText (text);
        button.setBounds (0, 0, w, h);
        colour (button, c);
    }
};
} // namespace

TEST (KwCLAF_PresetButton, TextsChooseIconsOrCaptions)
{
    looktest::ScopedBaseLook base;
    juce::SharedResourcePointer<KwCLAF_PresetButton> look;

    struct Row
    {
        juce::String text;
        const KwIcons::Icon* icon; // nullptr: drawn as a caption
        float margin;
    };
    // Only the exact texts "<", ">", "Menu", "Undo" and "Redo" are expected to give icons;
    // lowercase "menu" and the other texts are drawn as captions, so the match is case-sensitive.
    // Margins are 6 for the arrows and menu and 3 for undo and redo.
    const Row rows[] = {
        { "<", &KwIcons::arrowLeftSvgData, 6.0f },  { ">", &KwIcons::arrowRightSvgData, 6.0f },
        { "Menu", &KwIcons::menuSvgData, 6.0f },    { "Undo", &KwIcons::undoSvgData, 3.0f },
        { "Redo", &KwIcons::redoSvgData, 3.0f },    { "menu", nullptr, 0.0f },
        { "Save", nullptr, 0.0f },                  { "Save as", nullptr, 0.0f },
        { "ver 1.2.2", nullptr, 0.0f },             { "Init Preset", nullptr, 0.0f },
    };

    for (const auto& row : rows)
    {
        // Each row is painted once in the normal state and once held down, because the icon or
        // caption colour switches from textOff to textOn when held.
        for (const auto held : { false, true })
        {
            ButtonUnderTest b (*look, row.text, 60, 24, presetBar);
            b.button.setState (held ? juce::Button::buttonDown : juce::Button::buttonNormal);
            const auto painted = paint (b.button);
            const auto textColour = held ? presetBar.textOn : presetBar.textOff;
            SCOPED_TRACE (row.text + (held ? " held" : ""));

            // Icon rows must draw no glyphs; caption rows must draw none of the known icons, so
            // each row can only ever produce one of the two.
            if (row.icon != nullptr)
            {
                const auto* icon = looktest::findIcon (painted.paths, row.icon->load());
                ASSERT_NE (icon, nullptr);
                EXPECT_EQ (icon->colour, textColour);
                EXPECT_TRUE (painted.glyphColours.empty());
                // Fitted into (0, m, W, H - 2m), proportions kept, centred.
                const auto bounds = icon->path.getBoundsTransformed (icon->transform);
                // Example: margin 6 in a 24-high button leaves the band y 6 to 18, and the fitted
                // icon must stay inside it with 0.01 tolerance, centred on (30, 12).
                EXPECT_GE (bounds.getY(), row.margin - 0.01f);
                EXPECT_LE (bounds.getBottom(), 24.0f - row.margin + 0.01f);
                EXPECT_NEAR (bounds.getCentreX(), 30.0f, 0.01f);
                EXPECT_NEAR (bounds.getCentreY(), 12.0f, 0.01f);
            }
            else
            {
                ASSERT_FALSE (painted.glyphColours.empty());
                EXPECT_EQ (painted.glyphColours.front(), textColour);
                EXPECT_EQ (painted.fonts.front().getTypefaceName(), "SemiBold");
                // The caption height scales with the button: 0.6 × 24 = 14.4 points.
                EXPECT_NEAR (painted.fonts.front().getHeightInPoints(), 0.6f * 24.0f, 1.0e-3f);
                for (const auto* icon : KwIcons::allIcons())
                    EXPECT_EQ (looktest::findIcon (painted.paths, icon->load()), nullptr);
            }
        }
    }
}

TEST (KwCLAF_PresetButton, FaceOutlineHoverAndConnectedEdges)
{
    looktest::ScopedBaseLook base;
    juce::SharedResourcePointer<KwCLAF_PresetButton> look;
    // Expected in the corner pixels of a connected side and at the top middle in every row.
    const auto outline = juce::Colour (0xff454545);
    const auto face = presetBar.button;

    struct Row
    {
        int connected;
        bool squareTopLeft, squareTopRight;
    };
    // squareTopLeft is checked at both left corners, (0, 0) and (0, 23), and squareTopRight at
    // both right corners. A connected side should show the outline colour there, while a rounded,
    // unconnected side shows the face colour.
    const Row rows[] = {
        { 0, false, false },
        { juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight, true, true },
        { juce::Button::ConnectedOnRight, false, true },
        { juce::Button::ConnectedOnLeft, true, false },
    };
    for (const auto& row : rows)
    {
        ButtonUnderTest b (*look, "Save", 60, 24, presetBar);
        b.button.setConnectedEdges (row.connected);
        const auto image = paint (b.button).image;
        EXPECT_TRUE (colourNear (image.getPixelAt (0, 0), row.squareTopLeft ? outline : face)) << row.connected;
        EXPECT_TRUE (colourNear (image.getPixelAt (0, 23), row.squareTopLeft ? outline : face)) << row.connected;
        EXPECT_TRUE (colourNear (image.getPixelAt (59, 0), row.squareTopRight ? outline : face)) << row.connected;
        EXPECT_TRUE (colourNear (image.getPixelAt (59, 23), row.squareTopRight ? outline : face)) << row.connected;
        // The top middle stays on the outline whatever the connected edges are.
        EXPECT_TRUE (colourNear (image.getPixelAt (30, 0), outline));
    }

    // On: filled with the on colour, the caption keeps its off colour unless held down.
    ButtonUnderTest on (*look, "Save", 60, 24, presetBar);
    on.button.setToggleState (true, juce::dontSendNotification);
    const auto onPainted = paint (on.button);
    // (3, 12) lies inside the outline, so it samples the fill.
    EXPECT_TRUE (colourNear (onPainted.image.getPixelAt (3, 12), presetBar.buttonOn));
    // Being toggled on changes the fill but not the caption colour; only the held state switches
    // the caption to textOn.
    EXPECT_EQ (onPainted.glyphColours.front(), presetBar.textOff);

    // Under the mouse: the outline is drawn again, wider, in the on colour.
    ButtonUnderTest over (*look, "Save", 60, 24, presetBar);
    over.button.setState (juce::Button::buttonOver);
    const auto overImage = paint (over.button).image;
    // The looser tolerance of 24 allows for the wider, antialiased on-colour stroke, while the
    // inside at (3, 12) must stay the plain face.
    EXPECT_TRUE (colourNear (overImage.getPixelAt (30, 0), presetBar.buttonOn, 24));
    EXPECT_TRUE (colourNear (overImage.getPixelAt (3, 12), face));
}

TEST (IconButtonLooks, IconsAndTheirColoursByState)
{
    looktest::ScopedBaseLook base;
    juce::SharedResourcePointer<KwCLAF_MenuButton> menu;
    juce::SharedResourcePointer<KwCLAF_RcButton2> rc;
    juce::SharedResourcePointer<KwCLAF_ShowHideArrowButton> showHide;
    juce::SharedResourcePointer<KwCLAF_PowerButton2> power;
    juce::SharedResourcePointer<KwCLAF_LockButton> lock;
    juce::SharedResourcePointer<KwCLAF_UpDownButton> upDown;

    struct Row
    {
        juce::LookAndFeel& look;
        juce::String text;
        bool on;
        juce::Button::ButtonState state;
        const KwIcons::Icon& icon;
        bool activeColour;      // textColourOnId rather than textColourOffId
        juce::Colour hoverMark; // colour at the top-left pixel; transparent: the face only
    };
    const auto none = juce::Colour (0x00000000);
    const auto normal = juce::Button::buttonNormal;
    const auto over = juce::Button::buttonOver;
    const auto down = juce::Button::buttonDown;
    // The rc look picks its icon from the text: "R" gives dice, while "C" and lowercase "r" both
    // give eraser. The show/hide and lock looks pick by toggle state, and the icon colour follows
    // the held state or the on state, depending on the look.
    const Row rows[] = {
        { *menu, "Menu", false, normal, KwIcons::menuSvgData, false, none },
        { *menu, "Menu", false, down, KwIcons::menuSvgData, true, none },
        { *rc, "R", false, normal, KwIcons::diceSvgData, false, none },
        { *rc, "R", false, over, KwIcons::diceSvgData, false, juce::Colour (0xffaaaaaa) },
        { *rc, "R", false, down, KwIcons::diceSvgData, true, juce::Colour (0xffaaaaaa) },
        { *rc, "C", false, normal, KwIcons::eraserSvgData, false, none },
        { *rc, "r", false, normal, KwIcons::eraserSvgData, false, none }, // case-sensitive
        { *showHide, "", true, normal, KwIcons::panelHideSvgData, false, none },
        { *showHide, "", false, down, KwIcons::panelShowSvgData, false, none },
        { *power, "Power", true, normal, KwIcons::onoffSvgData, true, none },
        { *power, "Power", false, over, KwIcons::onoffSvgData, false, juce::Colour (0xffaaaaaa) },
        { *lock, "", true, normal, KwIcons::lockCloseSvg, true, none },
        { *lock, "", false, over, KwIcons::lockOpenSvg, false, juce::Colour (0xffcccccc) },
        { *upDown, "DD", false, down, KwIcons::svgUpDown, false, none },
    };

    for (const auto& row : rows)
    {
        ButtonUnderTest b (row.look, row.text, 30, 20, unitButtons);
        b.button.setToggleState (row.on, juce::dontSendNotification);
        b.button.setState (row.state);
        const auto painted = paint (b.button);
        // The row state is printed as an integer so a failing row can be identified.
        SCOPED_TRACE (row.icon.name + juce::String (" ") + juce::String ((int) row.state));

        const auto* icon = looktest::findIcon (painted.paths, row.icon.load());
        ASSERT_NE (icon, nullptr);
        EXPECT_EQ (icon->colour, row.activeColour ? unitButtons.textOn : unitButtons.textOff);
        // None of these looks is expected to draw a caption, even when the button has text.
        EXPECT_TRUE (painted.glyphColours.empty()) << "no caption";

        // The expected top-left pixel starts as the plain face. The menu look in any state other
        // than normal lays a translucent white over it, and a hoverMark, where a row has one,
        // replaces it.
        auto topLeft = unitButtons.button;
        if (&row.look == &*menu && row.state != normal)
            topLeft = topLeft.overlaidWith (juce::Colour (0x30ffffff));
        if (! row.hoverMark.isTransparent())
            topLeft = row.hoverMark;
        EXPECT_TRUE (colourNear (painted.image.getPixelAt (0, 0), topLeft));
    }
}

TEST (IconButtonLooks, IconFrames)
{
    looktest::ScopedBaseLook base;
    juce::SharedResourcePointer<KwCLAF_LockButton> lock;
    juce::SharedResourcePointer<KwCLAF_PowerButton2> power;
    juce::SharedResourcePointer<KwCLAF_UpDownButton> upDown;
    juce::SharedResourcePointer<KwCLAF_RcButton2> rc;

    struct Row
    {
        juce::LookAndFeel& look;
        juce::String text;
        const KwIcons::Icon& icon;
        int w, h;
        float expectedHeight; // of the fitted icon
    };
    // Example: the power look in a 25-high button gives 25 − 4 = 21, then 98 % of that is 20.58;
    // the rc look expects a whole 21 instead.
    const Row rows[] = {
        { *lock, "", KwIcons::lockOpenSvg, 40, 20, 20.0f },      // no margin
        { *upDown, "DD", KwIcons::svgUpDown, 40, 20, 18.0f },   // reduced by 1
        { *power, "Power", KwIcons::onoffSvgData, 40, 25, 21.0f * 0.98f }, // 2 and 1 % of the rest
        { *rc, "R", KwIcons::diceSvgData, 40, 25, 21.0f },     // rounded to whole pixels
    };
    for (const auto& row : rows)
    {
        ButtonUnderTest b (row.look, row.text, row.w, row.h, unitButtons);
        const auto painted = paint (b.button);
        const auto* icon = looktest::findIcon (painted.paths, row.icon.load());
        ASSERT_NE (icon, nullptr) << row.icon.name;
        const auto bounds = icon->path.getBoundsTransformed (icon->transform);
        EXPECT_NEAR (bounds.getHeight(), row.expectedHeight, 0.02f) << row.icon.name;
        // In every row the fitted icon must also be centred vertically, at h / 2.
        EXPECT_NEAR (bounds.getCentreY(), (float) row.h / 2.0f, 0.02f) << row.icon.name;
    }

    // Too low for a frame: the icon is drawn at its own coordinates, clipped to the button.
    ButtonUnderTest tiny (*power, "Power", 30, 2, unitButtons);
    const auto tinyPainted = paint (tiny.button);
    const auto* icon = looktest::findIcon (tinyPainted.paths, KwIcons::onoffSvgData.load());
    ASSERT_NE (icon, nullptr);
    EXPECT_TRUE (icon->transform.isIdentity());
}

TEST (TextButtonLooks, StripToggles)
{
    looktest::ScopedBaseLook base;
    juce::SharedResourcePointer<KwCLAF_BandCtrlButton> look;

    struct Row
    {
        bool on, enabled;
        juce::Button::ButtonState state;
        juce::Colour face, caption; // caption transparent: none drawn
        bool hoverOutline;
    };
    const auto none = juce::Colour (0x00000000);
    // The corner pixel is expected in this colour in every row, whatever the state.
    const auto outer = juce::Colour (0xff494948);
    // The last row is toggled on but disabled through the panel: it expects the off face and no
    // caption at all, even under the mouse.
    const Row rows[] = {
        { false, true, juce::Button::buttonNormal, stripToggles.button, stripToggles.textOff, false },
        { true, true, juce::Button::buttonNormal, stripToggles.buttonOn, stripToggles.textOn, false },
        { false, true, juce::Button::buttonOver, stripToggles.button, stripToggles.textOff, true },
        { true, false, juce::Button::buttonOver, stripToggles.button, none, false },
    };
    for (const auto& row : rows)
    {
        ButtonUnderTest b (*look, "M", 40, 20, stripToggles);
        b.button.setToggleState (row.on, juce::dontSendNotification);
        // Disabling the parent panel, not the button, is enough, because a component reports
        // itself disabled when its parent is.
        b.panel.setEnabled (row.enabled);
        b.button.setState (row.state);
        const auto painted = paint (b.button);

        EXPECT_TRUE (colourNear (painted.image.getPixelAt (0, 0), outer));
        // (4, 10) is inside the inner box, so it samples the face.
        EXPECT_TRUE (colourNear (painted.image.getPixelAt (4, 10), row.face));
        // The hover outline straddles the inner box's top edge: half of pixel row 1.
        const auto edge = row.hoverOutline ? row.face.interpolatedWith (juce::Colour (0xffdddddd), 0.5f) : row.face;
        // Example: in the hover row, pixel (20, 1) should be halfway between the off face and the
        // outline colour, checked with tolerance 12. Other rows expect the plain face there.
        EXPECT_TRUE (colourNear (painted.image.getPixelAt (20, 1), edge, 12));
        if (row.caption.isTransparent())
        {
            EXPECT_TRUE (painted.glyphColours.empty());
        }
        else
        {
            ASSERT_FALSE (painted.glyphColours.empty());
            EXPECT_EQ (painted.glyphColours.front(), row.caption);
            // 20 high: a caption area 16 high, the font's point height 15.52.
            EXPECT_EQ (painted.fonts.front().getTypefaceName(), "Bold");
            EXPECT_NEAR (painted.fonts.front().getHeightInPoints(), 15.52f, 1.0e-3f);
        }
    }
}

TEST (TextButtonLooks, FlatButtonsAndSourceTabs)
{
    looktest::ScopedBaseLook base;
    juce::SharedResourcePointer<KwCLAF_FlatButton> flat;
    juce::SharedResourcePointer<KwCLAF_ModSelButton> tab;
    const Colours overwrite { juce::Colour (0xffeeeeee), juce::Colour (0xff248984), juce::Colour (0xff185b58),
                              juce::Colour (0xffeeeeee) };
    const auto lfo = juce::Colour (0xff00a3a7);
    // The tab colours are derived from one base colour: off face 70 % darker, on face 80 %
    // brighter.
    const Colours tabs { lfo.darker (0.7f), lfo.brighter (0.8f), juce::Colour (0xff959595), juce::Colour (0xffdddddd) };

    struct FlatRow
    {
        juce::Button::ButtonState state;
        juce::Colour face, caption;
    };
    // Hover darkens the off face by 0.3. Held down uses the on colour darkened by 0.3 and switches
    // the caption to textOn.
    const FlatRow flatRows[] = {
        { juce::Button::buttonNormal, overwrite.button, overwrite.textOff },
        { juce::Button::buttonOver, overwrite.button.darker (0.3f), overwrite.textOff },
        { juce::Button::buttonDown, overwrite.buttonOn.darker (0.3f), overwrite.textOn },
    };
    for (const auto& row : flatRows)
    {
        ButtonUnderTest b (*flat, "Overwrite", 100, 30, overwrite);
        b.button.setState (row.state);
        const auto painted = paint (b.button);
        // Both opposite corners carry the face colour, so the fill reaches all the way to the
        // button's edges.
        EXPECT_TRUE (colourNear (painted.image.getPixelAt (0, 0), row.face));
        EXPECT_TRUE (colourNear (painted.image.getPixelAt (99, 29), row.face));
        ASSERT_FALSE (painted.glyphColours.empty());
        EXPECT_EQ (painted.glyphColours.front(), row.caption);
        EXPECT_EQ (painted.fonts.front().getTypefaceName(), "SemiBold");
        EXPECT_NEAR (painted.fonts.front().getHeightInPoints(), 0.7f * 24.0f, 1.0e-3f); // m = 3
    }

    struct TabRow
    {
        int height;
        bool on;
        juce::Button::ButtonState state;
        juce::Colour strip, frame, caption;
        float pointHeight;
    };
    const auto dark = juce::Colour (0xff202020);
    // The pixel one row above the bottom samples the strip, and (0, 2) samples the frame. Point
    // heights are 0.85 × 17 = 14.45 for a 20-high tab and 0.85 × 6 = 5.1 for a 6-high one, where
    // no strip is drawn and the bottom probe sees the off face.
    const TabRow tabRows[] = {
        { 20, false, juce::Button::buttonNormal, dark, tabs.button, tabs.textOff, 0.85f * 17.0f },
        { 20, true, juce::Button::buttonNormal, tabs.buttonOn, tabs.button, tabs.textOn, 0.85f * 17.0f },
        { 20, true, juce::Button::buttonOver, tabs.buttonOn, tabs.buttonOn, tabs.textOn, 0.85f * 17.0f },
        { 6, true, juce::Button::buttonNormal, tabs.button, tabs.button, tabs.textOn, 0.85f * 6.0f }, // no strip
    };
    for (const auto& row : tabRows)
    {
        ButtonUnderTest b (*tab, "LFO1", 50, row.height, tabs);
        b.button.setToggleState (row.on, juce::dontSendNotification);
        b.button.setState (row.state);
        const auto painted = paint (b.button);
        // The height and on flag are streamed so a failing row can be identified.
        EXPECT_TRUE (colourNear (painted.image.getPixelAt (1, row.height - 2), row.strip)) << row.height << row.on;
        EXPECT_TRUE (colourNear (painted.image.getPixelAt (0, 2), row.frame)) << row.height << row.on;
        ASSERT_FALSE (painted.glyphColours.empty());
        EXPECT_EQ (painted.glyphColours.front(), row.caption);
        EXPECT_NEAR (painted.fonts.front().getHeightInPoints(), row.pointHeight, 1.0e-3f);
    }
}
