/*
 * Creates one LFO's controls, styles them through ModPanelFrame and binds them to parameters named
 * "lfo_unit<N>" plus a suffix. resized() first runs resize_guiBounds(), which stores the frames
 * and cell rectangles; resized() then places the controls from those cells, and paint() draws the
 * stored frames, so the layout is computed before anything reads it. The Rate knob's text is
 * replaced after binding so that it checks the Sync toggle each time it is formatted.
 * setPopupState needs an editor ancestor to act.
 */
#include "LfoUnitPanel.h"

#include "ModPanelFrame.h"

#include <cmath>
#include <cstdio>

using ModPanelFrame::cellOrEmpty;
using ModPanelFrame::cut;

LfoUnitPanel::LfoUnitPanel()
{
    const auto lfoColour = theme->getColour (15);
    addAndMakeVisible (waveSelector);

    // Indices 0–3 (Rate to Jitter) line up with the four entries of knobNames; the Width fader and
    // the Smooth knob are set up separately below.
    for (int i = rateKnob; i <= jitterKnob; ++i)
    {
        addAndMakeVisible (sliders[(size_t) i]);
        ModPanelFrame::setUpKnob (sliders[(size_t) i], knobNames[(size_t) i], *knobLook, lfoColour, *theme);
    }

    sliders[rateKnob].setTooltip ("Rate: sets the lfo speed");
    sliders[phaseKnob].setTooltip ("Phase: sets the phase(start) position of waveform");
    sliders[offsetKnob].setTooltip ("Offset: shifts the lfo output up or down");
    sliders[jitterKnob].setTooltip ("Jitter: adds random variation to the lfo output");

    // Rate shows its value whatever the pop-up option, first as a window of its own.
    sliders[rateKnob].setPopupDisplayEnabled (true, true, nullptr, popupHoverTimeoutMs);

    for (int k = 0; k < numToggles; ++k)
    {
        addAndMakeVisible (toggles[(size_t) k]);
        ModPanelFrame::setUpToggle (toggles[(size_t) k], toggleTexts[(size_t) k], *toggleLook, lfoColour, *theme);
    }

    toggles[syncToggle].setTooltip ("Rate Sync: trun on this, lfo will be synced to host bpm");
    toggles[phiToggle].setTooltip ("Invert: inverts output signal");
    toggles[expToggle].setTooltip ("Exp: squares the lfo output, which stays between 0 and 1");
    toggles[satToggle].setTooltip ("Saturat: turn on this, lfo output will be saturated");

    auto& fader = sliders[widthFader];
    addAndMakeVisible (fader);
    fader.setName ("Width");
    ModPanelFrame::setUpFader (fader, *faderLook, lfoColour, *theme);
    fader.setTooltip ("Width :  ");

    addAndMakeVisible (faderCaption);
    ModPanelFrame::setUpCaption (faderCaption, "Width", *captionLook, *theme);

    auto& smooth = sliders[smoothKnob];
    addAndMakeVisible (smooth);
    ModPanelFrame::setUpKnob (smooth, "smooth", *knobLook, lfoColour, *theme);
    // setUpKnob has already installed knobLook and the colours; only the look is then replaced, so
    // Smooth keeps the shared colours but draws with smoothLook.
    smooth.setLookAndFeel (smoothLook);
    smooth.setTooltip ("Smooth :  sets the smoothess of lfo outputs");
}

LfoUnitPanel::~LfoUnitPanel() = default;

juce::String LfoUnitPanel::rateText (double value, bool synced) const
{
    if (synced)
        return tempoSyncNames[(size_t) juce::jlimit (0, numTempoSyncNames - 1, (int) (value * 26.9999))];

    // 2000^v / 100: 0.01 Hz at the bottom, 20 Hz at the top, cut to hundredths.
    const auto hz = std::exp (7.600902459542082 * value - 4.605170185988091);
    char digits[32];
    // %g drops trailing zeros, so whole rates print without decimals.
    std::snprintf (digits, sizeof (digits), "%g", std::floor (100.0 * hz) * 0.01);
    return juce::String (digits) + " Hz";
}

void LfoUnitPanel::setAttachments (juce::AudioProcessorValueTreeState& apvts, int index)
{
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    // Index 0 gives the prefix "lfo_unit1".
    const auto prefix = "lfo_unit" + juce::String (index + 1);

    waveSelector.attachTo (apvts, prefix + "_wave");

    sliderAttachments.add (new SliderAttachment (apvts, prefix + "_rate", sliders[rateKnob]));
    // After the attachment, which installs the parameter's own text; Sync is read at every call.
    sliders[rateKnob].textFromValueFunction = [this] (double v)
    { return rateText (v, toggles[syncToggle].getToggleState()); };

    // Each suffix is paired with its slider index, so changing the enum order does not mis-bind a
    // parameter.
    const std::array<std::pair<const char*, int>, 5> sliderIds { { { "_ph", phaseKnob },
                                                                   { "_offst", offsetKnob },
                                                                   { "_jit", jitterKnob },
                                                                   { "_wid", widthFader },
                                                                   { "_smth", smoothKnob } } };
    for (const auto& [suffix, slider] : sliderIds)
        sliderAttachments.add (new SliderAttachment (apvts, prefix + suffix, sliders[(size_t) slider]));

    // The order must follow ToggleIndex: Sync binds to "_sync", Phi to "_inv", Exp to "_squ" and
    // Sat to "_sat".
    const std::array<const char*, numToggles> toggleIds { "_sync", "_inv", "_squ", "_sat" };
    for (int k = 0; k < numToggles; ++k)
        buttonAttachments.add (new ButtonAttachment (apvts, prefix + toggleIds[(size_t) k], toggles[(size_t) k]));
}

void LfoUnitPanel::setPopupState (bool state)
{
    // Without an editor ancestor nothing changes, so this must be called once the panel sits
    // inside the editor.
    auto* editor = findPluginEditor();
    if (editor == nullptr)
        return;

    enableValuePopup (sliders[rateKnob], editor, true);
    // This covers Phase, Offset, Jitter, Width and Smooth; Rate was set above to always keep its
    // pop-up.
    for (int i = phaseKnob; i < numSliders; ++i)
        enableValuePopup (sliders[(size_t) i], editor, state);
}

void LfoUnitPanel::paint (juce::Graphics& g)
{
    ModPanelFrame::paintSettings (g, *theme, { outerFrame, innerFrame });
}

void LfoUnitPanel::resize_guiBounds()
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    guiBounds = getLocalBounds();
    guiBoundsF = guiBounds.toFloat();

    const auto frames = ModPanelFrame::layOutSettings (getWidth(), getHeight());
    outerFrame = frames.outer;
    innerFrame = frames.inner;

    // The cell starts with zero height; setBottom then stretches it down to 0.94 of the height.
    selectorCell = { cut (0.035f, W), cut (0.06f, H), juce::jmax (0, cut (0.22f, W)), 0 };
    selectorCell.setBottom (cut (0.94f, H));

    knobArea = { selectorCell.getRight() + cut (0.1f, (float) selectorCell.getWidth()), cut (0.02f, H),
                 juce::jmax (0, cut (0.175f, W)), 0 };
    knobArea.setBottom (cut (0.98f, H));
    const auto kx = knobArea.getX();
    const auto ky = knobArea.getY();
    const auto kw = knobArea.getWidth();
    const auto kh = (float) knobArea.getHeight();

    // Two by two: Rate and Offset in the first column, Phase and Jitter in the second.
    const auto c = juce::jmax (0, cut (0.423f, kh));
    const auto d = cut (0.11f, (float) c);
    const auto j = cut (0.1f, (float) kw);
    // addWithoutMerging skips empty rectangles, so on a very small panel the lists can hold fewer
    // cells than controls; this is why resized() bounds the toggle loop by getNumRectangles.
    knobCells.clear();
    knobCells.addWithoutMerging ({ kx, ky + cut (0.5f, kh - (float) (2 * c) - (float) d), kw, c });
    knobCells.addWithoutMerging (cellOrEmpty (knobCells, 0).translated (0, c + d));
    auto first = cellOrEmpty (knobCells, 0);
    knobCells.addWithoutMerging (first.translated (first.getWidth() + j, 0));
    auto second = cellOrEmpty (knobCells, 1);
    knobCells.addWithoutMerging (second.translated (second.getWidth() + j, 0));

    // Four toggles of height t with gaps of t / 4 are centred vertically. Their column starts to
    // the right of knob cell 2, plus 0.16 of the knob width.
    const auto t = juce::jmax (0, cut (0.18f, kh));
    const auto gap = cut (0.25f, (float) t);
    const auto tw = juce::jmax (0, cut (0.72f, (float) kw));
    toggleCells.clear();
    toggleCells.addWithoutMerging ({ cellOrEmpty (knobCells, 2).getRight() + cut (0.16f, (float) kw),
                       ky + cut (0.5f, kh - (float) (4 * t) - (float) (3 * gap)), tw, t });
    for (int k = 1; k < numToggles; ++k)
        toggleCells.addWithoutMerging (cellOrEmpty (toggleCells, k - 1).translated (0, t + gap));

    const auto inset = cut (0.06f, kh);
    const auto firstToggle = cellOrEmpty (toggleCells, 0);
    const auto columnX = toggleCells.isEmpty() ? 0
                                               : firstToggle.getRight()
                                                     + cut (0.26f, (float) firstToggle.getWidth());
    juce::Rectangle<int> column (columnX, ky + inset, 0, juce::jmax (0, knobArea.getHeight() - 2 * inset));
    // The right edge is fixed at 0.963 of the width, so the column's width is whatever remains
    // after columnX.
    column.setRight (cut (0.963f, W));

    // The bottom is taken first: Smooth gets about 24% of the column, its bottom is moved to 2%
    // above the inner frame's bottom, and then its top loses 10%.
    smoothCell = column.removeFromBottom (cut (0.238f, (float) column.getHeight()));
    smoothCell.setBottom ((int) (innerFrame.getBottom() - 0.02f * innerFrame.getHeight()));
    smoothCell.removeFromTop (cut (0.1f, (float) smoothCell.getHeight()));

    // Next the caption takes 18% of the remaining column, then is shortened by 16% of that and
    // loses 13% from its top. The fader receives what is left between the caption and Smooth.
    captionCell = column.removeFromTop (cut (0.18f, (float) column.getHeight()));
    const auto stripHeight = captionCell.getHeight();
    captionCell.setHeight (juce::jmax (0, stripHeight - cut (0.16f, (float) stripHeight)));
    captionCell.removeFromTop (cut (0.13f, (float) captionCell.getHeight()));

    faderCell = column;

    pointPopupsAtEditorOnFirstLayout (
        { &sliders[rateKnob], &sliders[phaseKnob], &sliders[offsetKnob], &sliders[jitterKnob] });
}

void LfoUnitPanel::resized()
{
    resize_guiBounds();

    waveSelector.setBounds (selectorCell);
    // Cells are filled down each column in turn, so cell order maps to Rate, Offset, Phase,
    // Jitter.
    const std::array<int, 4> knobOfCell { rateKnob, offsetKnob, phaseKnob, jitterKnob };
    for (int i = 0; i < 4; ++i)
        sliders[(size_t) knobOfCell[(size_t) i]].setBounds (cellOrEmpty (knobCells, i));
    for (int k = 0; k < numToggles && k < toggleCells.getNumRectangles(); ++k)
        toggles[(size_t) k].setBounds (toggleCells.getRectangle (k));
    sliders[widthFader].setBounds (faderCell);
    faderCaption.setBounds (captionCell);
    sliders[smoothKnob].setBounds (smoothCell);
}
