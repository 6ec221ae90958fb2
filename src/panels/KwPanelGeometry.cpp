/*
 * Derives a column's panel, top strip and dark well from the component's size and paints them.
 * column() chains panelArea() and innerMargin(), and paintColumn() draws the background, panel and
 * well of that result but not the strip.
 */
#include "KwPanelGeometry.h"

juce::Rectangle<float> KwPanelGeometry::panelArea (float w, float h)
{
    float c = 0.005f * w;
    c = c < 1.0f ? 1.0f : juce::jmin (c, 3.0f);
    float d = 1.5f * c;
    d = d < 1.0f ? 1.0f : juce::jmin (d, 3.5f);
    // For w = 400, c = 2 and d = 3, so the panel is {2, 3, 396, h - 6}.
    return { c, d, juce::jmax (0.0f, w - 2.0f * c), juce::jmax (0.0f, h - 2.0f * d) };
}

KwPanelGeometry::Column KwPanelGeometry::column (float w, float h)
{
    Column result;
    result.panel = panelArea (w, h);

    // The strip takes 0.29 of the inner width from the top; the well is the rest.
    const float m = innerMargin (0.009f, result.panel.getWidth());
    const auto inner = result.panel.reduced (m);
    // Capping s at the inner height keeps the trimmed well from going negative. For a 396 px
    // panel, m = 3.5 and the inner width is 389, so s ≈ 112.8.
    const float s = juce::jmin (inner.getHeight(), 0.29f * inner.getWidth());
    result.well = inner.withTrimmedTop (s);

    // The strip runs from the panel's top down to m + s, rounded to whole pixels, then loses 5% of
    // its height (at least 1 px) on every side; a 116 px strip is reduced by 5.
    result.strip = { juce::roundToInt (result.panel.getX()), juce::roundToInt (result.panel.getY()),
                     juce::roundToInt (result.panel.getWidth()), juce::roundToInt (m + s) };
    result.strip = result.strip.reduced (juce::jmax (1, trunc (0.05f, (float) result.strip.getHeight())));
    return result;
}

float KwPanelGeometry::innerMargin (float fraction, float width)
{
    const float m = fraction * width;
    return m < 1.3f ? 1.3f : juce::jmin (m, 3.5f);
}

void KwPanelGeometry::paintColumn (juce::Graphics& g, const VuVOZIR2_ColorTheme& theme, const Column& column)
{
    g.fillAll (theme.getColour (0));
    g.setColour (theme.getColour (1));
    g.fillRoundedRectangle (column.panel, 4.0f);
    g.setColour (theme.getColour (4));
    g.fillRect (column.well);
}
