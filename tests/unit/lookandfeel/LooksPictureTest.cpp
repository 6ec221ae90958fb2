/*
 * Builds one board holding a button or label of each look, in the colours their panels give them.
 * It snapshots the board at twice its size and optionally writes the PNG so the looks can be
 * inspected by eye. LooksBoard's constructor lays out rows at y 8, 44, 76, 112 and 146; each row's
 * helper lambda advances a shared x cursor. The buttons and labels are owned in vectors, and the
 * looks are held as shared resource pointer members. The destructor sets every component's look
 * back to nullptr before the members, looks included, are destroyed. The only automatic check is
 * the snapshot's width.
 */
#include "LookTestSupport.h"
#include "lookandfeel/KwCLAF_BandCtrlButton.h"
#include "lookandfeel/KwCLAF_FlatButton.h"
#include "lookandfeel/KwCLAF_FlatMenu.h"
#include "lookandfeel/KwCLAF_InfoSvgLabel.h"
#include "lookandfeel/KwCLAF_LockButton.h"
#include "lookandfeel/KwCLAF_LogoLabel.h"
#include "lookandfeel/KwCLAF_MenuButton.h"
#include "lookandfeel/KwCLAF_ModSelButton.h"
#include "lookandfeel/KwCLAF_PowerButton2.h"
#include "lookandfeel/KwCLAF_PresetButton.h"
#include "lookandfeel/KwCLAF_RcButton2.h"
#include "lookandfeel/KwCLAF_SectionLabel.h"
#include "lookandfeel/KwCLAF_ShowHideArrowButton.h"
#include "lookandfeel/KwCLAF_SliderLabel.h"
#include "lookandfeel/KwCLAF_TooltipLabel.h"
#include "lookandfeel/KwCLAF_UpDownButton.h"
#include "lookandfeel/KwCLAF_XpointLabel.h"

namespace
{
// A board with every button and label look in the colours their panels give them.
class LooksBoard : public juce::Component
{
public:
    LooksBoard()
    {
        const auto theme0 = juce::Colour (0xff262624);
        int x = 8;
        // Preset bar: a text longer than three characters gets a 70-pixel button and a shorter one
        // gets 28, so "Menu" gets 70 and "<" gets 28. Each button starts 2 pixels after the
        // previous button's right edge.
        for (const auto* text : { "ver 1.2.2", "Menu", "Init Preset", "<", "<", "Save", "Save as", "Undo", "Redo" })
        {
            // The Colours fields are given in the order button, buttonOn, textOff, textOn.
            auto& b = addButton (*preset, text, { x, 8, juce::String (text).length() > 3 ? 70 : 28, 24 },
                                 { theme0, juce::Colour (0xffcccccc), juce::Colour (0xffa9a9a9), juce::Colour (0xff202020) });
            x = b.getRight() + 2;
        }
        // The vector was empty before the loop, so indices follow the text list: 0 "ver 1.2.2", 1
        // "Menu", 2 "Init Preset", 3 and 4 "<", 5 "Save", 6 "Save as", 7 "Undo", 8 "Redo". Indices
        // 1 to 6 get connected edges.
        buttons[1]->setConnectedEdges (juce::Button::ConnectedOnLeft);
        buttons[2]->setConnectedEdges (juce::Button::ConnectedOnRight);
        for (int i : { 3, 4, 5 })
            buttons[(size_t) i]->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
        buttons[6]->setConnectedEdges (juce::Button::ConnectedOnLeft);
        // "Save" shows the toggled-on state next to untoggled neighbours.
        buttons[5]->setToggleState (true, juce::dontSendNotification);
        // The second "<" is mirrored about its own centre so that it points the other way. It
        // spans x 254 to 282, so the flip is about x 254 + 14 = 268 and y 20.
        const auto next = buttons[4]->getBounds();
        buttons[4]->setTransform (juce::AffineTransform::scale (-1.0f, 1.0f, (float) (next.getX() + next.getWidth() / 2),
                                                                (float) next.getCentreY()));

        // Second row: unit buttons 26×22 at y 44, placed 30 pixels apart. All of them share dark
        // as their on colour.
        const auto unit5 = juce::Colour (0xff373736), dark = juce::Colour (0xff282826);
        x = 8;
        // Captures x by reference, so each call advances the shared cursor.
        const auto unitButton = [&] (juce::LookAndFeel& look, const char* text, juce::Colour face, juce::Colour off,
                                     juce::Colour on, bool toggled)
        {
            auto& b = addButton (look, text, { x, 44, 26, 22 }, { face, dark, off, on });
            b.setToggleState (toggled, juce::dontSendNotification);
            x += 30;
        };
        unitButton (*menu, "Menu", juce::Colour (0xff272726), juce::Colour (0xff606060), juce::Colour (0xffdddddd), false);
        unitButton (*rc, "R", unit5, juce::Colour (0xff707070), juce::Colour (0xffeeeeee), false);
        unitButton (*rc, "C", unit5, juce::Colour (0xff707070), juce::Colour (0xffeeeeee), false);
        // The show/hide, power and lock looks each appear twice, once off and once toggled on, so
        // both states are on the board.
        unitButton (*showHide, "", unit5, juce::Colour (0xff707070), juce::Colour (0xffdddddd), false);
        unitButton (*showHide, "", unit5, juce::Colour (0xff707070), juce::Colour (0xffdddddd), true);
        unitButton (*power, "Power", unit5, juce::Colour (0xff585856), juce::Colour (0xffdddddd), false);
        unitButton (*power, "Power", unit5, juce::Colour (0xff585856), juce::Colour (0xffdddddd), true);
        unitButton (*upDown, "DD", unit5, juce::Colour (0xff707070), juce::Colour (0xffdddddd), false);
        const auto grey = juce::Colour (0xff494948);
        unitButton (*lock, "", grey, juce::Colour (0xff686868), juce::Colour (0xffdddddd), false);
        unitButton (*lock, "", grey, juce::Colour (0xff686868), juce::Colour (0xffdddddd), true);

        // After ten unit buttons x is 8 + 300 = 308, and the extra 10 pixels start the
        // band-control strip at 318. Its 34-wide buttons are 36 apart and end at 460.
        x += 10;
        const auto strip = [&] (const char* text, bool on, bool enabled)
        {
            auto& b = addButton (*bandCtrl, text, { x, 44, 34, 22 },
                                 { juce::Colour (0xff474744), juce::Colour (0xffeeeeee), juce::Colour (0xff959595),
                                   juce::Colour (0xff202020) });
            b.setToggleState (on, juce::dontSendNotification);
            b.setEnabled (enabled);
            x += 36;
        };
        strip ("LIM", true, true);
        strip ("M", false, true);
        strip ("S", true, true);
        // "B" is disabled, to show disabled drawing next to the enabled strip buttons.
        strip ("B", false, false);

        // Third row: two flat buttons 96 wide and 100 apart, after which the tabs continue from x
        // 208.
        x = 8;
        for (const auto* text : { "Overwrite", "Save as new" })
        {
            addButton (*flat, text, { x, 76, 96, 26 },
                       { juce::Colour (0xffeeeeee), juce::Colour (0xff248984), juce::Colour (0xff185b58),
                         juce::Colour (0xffeeeeee) });
            x += 100;
        }
        const juce::Colour sources[] = { juce::Colour (0xff00a3a7), juce::Colour (0xffe62f8b), juce::Colour (0xfffdede4) };
        int i = 0;
        for (const auto* text : { "LFO1", "LFO2", "ENV1", "Macro" })
        {
            // i 0 and 1 map to colour 0, i 2 to colour 1 and i 3 to colour 2. So LFO1 and LFO2
            // share a colour, while ENV1 and Macro get their own. The face is that colour darkened
            // and the on colour is it brightened.
            const auto c = sources[i < 2 ? 0 : i - 1];
            auto& b = addButton (*tab, text, { x, 76, 56, 26 },
                                 { c.darker (0.7f), c.brighter (0.8f), juce::Colour (0xff959595), juce::Colour (0xffdddddd) });
            // Only the first tab is toggled on.
            b.setToggleState (i == 0, juce::dontSendNotification);
            x += 58;
            ++i;
        }

        x = 8;
        // Each label is centred vertically in a 24-pixel band starting at y 112. For example, h 14
        // gives y 112 + 5 = 117, and h 18 gives 115.
        const auto label = [&] (juce::LookAndFeel& look, const char* text, int w, int h, juce::Colour bg, juce::Colour fg,
                                bool enabled)
        {
            auto l = std::make_unique<juce::Label> (text, text);
            l->setLookAndFeel (&look);
            l->setColour (juce::Label::backgroundColourId, bg);
            l->setColour (juce::Label::textColourId, fg);
            l->setJustificationType (juce::Justification::centred);
            l->setBounds (x, 112 + (24 - h) / 2, w, h);
            l->setEnabled (enabled);
            addAndMakeVisible (*l);
            labels.push_back (std::move (l));
            x += w + 6;
        };
        // The crosspoint labels sit on 0xff494948 darkened by 0.1.
        const auto xpointBg = juce::Colour (0xff494948).darker (0.1f);
        label (*section, "Band Ctrl", 90, 16, theme0, juce::Colour (0xffdddddd), true);
        label (*xpoint, "Low/Mid", 70, 18, xpointBg, juce::Colour (0xff909090), true);
        label (*xpoint, "254.9Hz", 70, 18, xpointBg, juce::Colour (0xff909090), true);
        label (*logo, "KW-ORVIK2", 110, 24, theme0, juce::Colour (0xffeeeeee), true);
        label (*slider, "Mix", 40, 14, theme0, juce::Colour (0xffdddddd), true);
        // A second, disabled slider caption shows the dimmed text next to the enabled one.
        label (*slider, "Mix", 40, 14, theme0, juce::Colour (0xffdddddd), false);
        label (*info, "", 18, 18, theme0, juce::Colour (0xffaaaaaa), true);
        label (*tooltip, "FX Knob  :  sets the delay time", 230, 20, theme0, juce::Colour (0xffaaaaaa), true);
        // The tooltip label is the last one added, so labels.back() reaches it. This overrides the
        // centred justification the lambda set.
        labels.back()->setJustificationType (juce::Justification::centredLeft);

        // The combo box gets a single item, selected without notification so that its text is
        // drawn.
        combo.setLookAndFeel (&*flatMenu);
        combo.addItem ("Simple Delay", 1);
        combo.setSelectedId (1, juce::dontSendNotification);
        combo.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff272726));
        combo.setColour (juce::ComboBox::textColourId, juce::Colour (0xffdddddd));
        combo.setBounds (8, 146, 120, 22);
        addAndMakeVisible (combo);

        // 660 wide, which is what makes the 2× snapshot 1320 pixels wide.
        setSize (660, 178);
    }

    // Detaches every look from its component before the members are destroyed.
    ~LooksBoard() override
    {
        for (auto& b : buttons)
            b->setLookAndFeel (nullptr);
        for (auto& l : labels)
            l->setLookAndFeel (nullptr);
        combo.setLookAndFeel (nullptr);
    }

    // Fills the whole board with the ground colour, behind every child.
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff262624)); }

private:
    struct Colours
    {
        juce::Colour button, buttonOn, textOff, textOn;
    };

    // The returned reference stays valid when the vector grows, because the TextButton lives
    // behind its unique_ptr and does not move.
    juce::TextButton& addButton (juce::LookAndFeel& look, const juce::String& text, juce::Rectangle<int> bounds,
                                 Colours c)
    {
        auto b = std::make_unique<juce::TextButton> (text);
        b->setLookAndFeel (&look);
        b->setBounds (bounds);
        b->setColour (juce::TextButton::buttonColourId, c.button);
        b->setColour (juce::TextButton::buttonOnColourId, c.buttonOn);
        b->setColour (juce::TextButton::textColourOffId, c.textOff);
        b->setColour (juce::TextButton::textColourOnId, c.textOn);
        addAndMakeVisible (*b);
        buttons.push_back (std::move (b));
        return *buttons.back();
    }

    juce::SharedResourcePointer<KwCLAF_PresetButton> preset;
    juce::SharedResourcePointer<KwCLAF_MenuButton> menu;
    juce::SharedResourcePointer<KwCLAF_RcButton2> rc;
    juce::SharedResourcePointer<KwCLAF_ShowHideArrowButton> showHide;
    juce::SharedResourcePointer<KwCLAF_PowerButton2> power;
    juce::SharedResourcePointer<KwCLAF_UpDownButton> upDown;
    juce::SharedResourcePointer<KwCLAF_LockButton> lock;
    juce::SharedResourcePointer<KwCLAF_BandCtrlButton> bandCtrl;
    juce::SharedResourcePointer<KwCLAF_FlatButton> flat;
    juce::SharedResourcePointer<KwCLAF_ModSelButton> tab;
    juce::SharedResourcePointer<KwCLAF_SectionLabel> section;
    juce::SharedResourcePointer<KwCLAF_XpointLabel> xpoint;
    juce::SharedResourcePointer<KwCLAF_LogoLabel> logo;
    juce::SharedResourcePointer<KwCLAF_SliderLabel> slider;
    juce::SharedResourcePointer<KwCLAF_InfoSvgLabel> info;
    juce::SharedResourcePointer<KwCLAF_TooltipLabel> tooltip;
    juce::SharedResourcePointer<KwCLAF_FlatMenu> flatMenu;
    // Kept in creation order; the constructor addresses preset-bar buttons by index.
    std::vector<std::unique_ptr<juce::TextButton>> buttons;
    std::vector<std::unique_ptr<juce::Label>> labels;
    juce::ComboBox combo { "FX Type" };
};
} // namespace

TEST (LooksPicture, ButtonAndLabelRows)
{
    // Declared before the board, so the base look is installed while the board paints and is torn
    // down only after the board is gone.
    looktest::ScopedBaseLook base;
    LooksBoard board;
    // The snapshot is clipped to the board's bounds and rendered at scale 2.0.
    const auto image = board.createComponentSnapshot (board.getLocalBounds(), true, 2.0f);
    // Writes the PNG only when the environment variable checked in writePngIfAsked is set;
    // otherwise nothing is written.
    looktest::writePngIfAsked (image, "button-and-label-looks");

    EXPECT_EQ (image.getWidth(), 1320);
}
