/*
 * Builds one envelope follower's settings panel: six knobs, two toggles and two captioned faders.
 * The constructor sets them up, setAttachments binds them to parameters, and resize_guiBounds with
 * resized places them. resize_guiBounds only computes cells from the inner frame into member
 * rectangles, and resized copies those cells onto the controls, so it must run first.
 * setPopupState switches value pop-ups on the six knobs only.
 */
#include "EnvFUnitPanel.h"

#include "ModPanelFrame.h"

using ModPanelFrame::cellOrEmpty;
using ModPanelFrame::cut;

EnvFUnitPanel::EnvFUnitPanel()
{
    const auto envColour = theme->getColour (16);

    // The knobs are the first numKnobs entries of sliders, in the same order as knobNames (hpKnob
    // to smthKnob).
    for (int i = 0; i < numKnobs; ++i)
    {
        addAndMakeVisible (sliders[(size_t) i]);
        ModPanelFrame::setUpKnob (sliders[(size_t) i], knobNames[(size_t) i], *knobLook, envColour, *theme);
    }

    for (int k = 0; k < numToggles; ++k)
    {
        addAndMakeVisible (toggles[(size_t) k]);
        ModPanelFrame::setUpToggle (toggles[(size_t) k], toggleTexts[(size_t) k], *toggleLook, envColour, *theme);
    }

    toggles[phiToggle].setTooltip ("Invert On/Off  :  turn on this, output signal will be inverted");
    toggles[scToggle].setTooltip (
        "Side Chain On/Off  :  turn on this, envelope follower reacts to side chain input");

    // The two faders sit at slider indices ampFader and delayFader, after the knobs, and take the
    // fader look instead of the knob look.
    for (auto* fader : { &sliders[ampFader], &sliders[delayFader] })
    {
        addAndMakeVisible (*fader);
        ModPanelFrame::setUpFader (*fader, *faderLook, envColour, *theme);
    }

    for (auto [label, text] : { std::pair { &ampCaption, "Amp" }, std::pair { &delayCaption, "Delay" } })
    {
        addAndMakeVisible (*label);
        ModPanelFrame::setUpCaption (*label, text, *captionLook, *theme);
    }
}

EnvFUnitPanel::~EnvFUnitPanel() = default;

void EnvFUnitPanel::setAttachments (juce::AudioProcessorValueTreeState& apvts, int index)
{
    // index is zero-based, so index 0 binds "env_unit1_hp", "env_unit1_lp" and so on.
    const auto prefix = "env_unit" + juce::String (index + 1);
    // The suffixes follow the SliderIndex order, so slider i binds to sliderIds[i]; reordering
    // either list binds controls to the wrong parameters.
    const std::array<const char*, numSliders> sliderIds { "_hp", "_lp", "_atk", "_rel", "_gain", "_smth", "_amp", "_delay" };
    for (int i = 0; i < numSliders; ++i)
        sliderAttachments.add (new juce::AudioProcessorValueTreeState::SliderAttachment (
            apvts, prefix + sliderIds[(size_t) i], sliders[(size_t) i]));

    const std::array<const char*, numToggles> toggleIds { "_inv", "_sc" };
    for (int k = 0; k < numToggles; ++k)
        buttonAttachments.add (new juce::AudioProcessorValueTreeState::ButtonAttachment (
            apvts, prefix + toggleIds[(size_t) k], toggles[(size_t) k]));
}

void EnvFUnitPanel::setPopupState (bool state)
{
    auto* editor = findPluginEditor();
    // Without an editor above the panel, for example before it is added to a window, nothing
    // changes.
    if (editor == nullptr)
        return;

    for (int i = 0; i < numKnobs; ++i)
        enableValuePopup (sliders[(size_t) i], editor, state);
}

void EnvFUnitPanel::paint (juce::Graphics& g)
{
    ModPanelFrame::paintSettings (g, *theme, { outerFrame, innerFrame });
}

void EnvFUnitPanel::resize_guiBounds()
{
    guiBounds = getLocalBounds();
    guiBoundsF = guiBounds.toFloat();

    const auto frames = ModPanelFrame::layOutSettings (getWidth(), getHeight());
    outerFrame = frames.outer;
    innerFrame = frames.inner;
    const auto ix = innerFrame.getX();
    const auto iw = innerFrame.getWidth();

    // m is the side margin (a 0.03 cut of the inner width), fw is the width of each fader column,
    // and r is the left edge of the right fader column.
    const auto m = cut (0.03f, iw);
    const auto fw = juce::jmax (0, cut (0.133f, iw));
    const auto r = (int) (ix + iw - (float) m - (float) fw);

    // Only x and width of middle are used: it runs from past the left fader column and two margins
    // up to 1.35 margins before the right column.
    juce::Rectangle<int> middle (fw + 2 * m, 0, 0, 0);
    middle.setRight (r - cut (1.35f, (float) m));
    const auto mw = middle.getWidth();

    // b is the toggle column width, c is the knob cell width cut from what remains, and g is a gap
    // taken off the toggles' left side.
    const auto b = juce::jmin (mw, cut (0.19f, (float) mw));
    const auto c = juce::jmax (0, cut (0.3f, (float) (mw - b)));
    const auto g = juce::jmin (b, cut (0.05f, (float) b));

    const auto u = juce::roundToInt (innerFrame.getHeight());
    const auto t = juce::roundToInt (innerFrame.getY());

    // Three by two: HP, LP, Gain on top, Atk, Rel, Smth below, each column from the one before.
    const auto k = juce::jmax (0, cut (0.43f, (float) u));
    const auto a = cut (0.13f, (float) k);
    const auto j = cut (0.1f, (float) c);
    knobCells.clear();
    // The first cell is centred vertically: its top is offset by half the height that is left
    // after two rows of k and the gap a.
    knobCells.addWithoutMerging ({ middle.getX(), t + cut (0.5f, (float) (u - 2 * k - a)), c, k });
    // Cell 1 lies under cell 0, and each later cell is cell i-2 moved one column right, so the
    // cells run column by column: HP, Atk, LP, Rel, Gain, Smth.
    knobCells.addWithoutMerging (cellOrEmpty (knobCells, 0).translated (0, k + a));
    for (int i = 2; i < numKnobs; ++i)
        knobCells.addWithoutMerging (cellOrEmpty (knobCells, i - 2).translated (c + j, 0));

    const auto v = juce::jmax (0, cut (0.25f, (float) u));
    const auto q = cut (0.38f, (float) v);
    toggleCells.clear();
    // The toggles align with middle's right edge and are centred vertically the same way as the
    // knob rows.
    toggleCells.addWithoutMerging ({ middle.getRight() - b + g, t + cut (0.5f, (float) (u - 2 * v - q)), b - g, v });
    toggleCells.addWithoutMerging (cellOrEmpty (toggleCells, 0).translated (0, v + q));

    const auto inset = cut (0.07f, (float) u);
    const auto columnHeight = juce::jmax (0, u - 2 * inset);
    // Each fader column takes its top 18% as a caption strip and keeps the rest for the fader; the
    // caption then loses 30% of the strip at its bottom and 13% of its height at its top.
    const auto layColumn = [&] (int x, juce::Rectangle<int>& caption, juce::Rectangle<int>& fader)
    {
        juce::Rectangle<int> column (x, t + inset, fw, columnHeight);
        caption = column.removeFromTop (juce::jmin (columnHeight, cut (0.18f, (float) columnHeight)));
        fader = column;
        const auto strip = caption.getHeight();
        caption.setHeight (juce::jmax (0, strip - cut (0.3f, (float) strip)));
        caption.removeFromTop (cut (0.13f, (float) caption.getHeight()));
    };
    // Delay goes in the left column at x = m and Amp in the right column at r, as assigned in
    // resized.
    layColumn (m, leftCaptionCell, leftFaderCell);
    layColumn (r, rightCaptionCell, rightFaderCell);
}

void EnvFUnitPanel::resized()
{
    resize_guiBounds();

    // Cells are numbered column by column, so this table maps cell i to its slider, for example
    // cell 1 to atkKnob.
    const std::array<int, numKnobs> knobOfCell { hpKnob, atkKnob, lpKnob, relKnob, gainKnob, smthKnob };
    for (int i = 0; i < numKnobs; ++i)
        sliders[(size_t) knobOfCell[(size_t) i]].setBounds (cellOrEmpty (knobCells, i));
    // addWithoutMerging drops empty rectangles, so on a tiny panel there can be fewer toggle
    // cells; getRectangle is only called within the count.
    for (int k = 0; k < numToggles && k < toggleCells.getNumRectangles(); ++k)
        toggles[(size_t) k].setBounds (toggleCells.getRectangle (k));

    delayCaption.setBounds (leftCaptionCell);
    sliders[delayFader].setBounds (leftFaderCell);
    ampCaption.setBounds (rightCaptionCell);
    sliders[ampFader].setBounds (rightFaderCell);
}
