/*
 * Paints a segmented meter from two prerendered images: one with every segment lit and one with
 * none. paint draws the lit image, then covers its top rows with the unlit one, so only
 * litSegments show, counted from the bottom. The level calls showLitSegments and levelRests
 * through the Face interface. Colour setters and resizing rerender the images, and the meter is
 * added to its level as a face on construction and removed on destruction.
 */
#include "KwMeter.h"

#include <cmath>

KwMeter::KwMeter() : ownLevel (std::make_unique<KwMeterLevel>()), level (*ownLevel)
{
    level.addFace (*this);
    // Every paint fills the whole meter, so nothing behind it needs painting.
    setOpaque (true);
}

KwMeter::KwMeter (KwMeterLevel& shownLevel) : level (shownLevel)
{
    level.addFace (*this);
    setOpaque (true);
}

KwMeter::~KwMeter()
{
    level.removeFace (*this);
}

void KwMeter::showLitSegments (int lit)
{
    // Repaints only when the count changes, or when a full repaint is pending after a resize,
    // move, recolour or rest.
    if (lit != litSegments || needsFullRepaint)
    {
        litSegments = lit;
        repaint();
    }
}

void KwMeter::levelRests()
{
    // Does not repaint by itself; because needsFullRepaint is set, the next showLitSegments call
    // repaints even if the count is the same.
    litSegments = 0;
    needsFullRepaint = true;
}

juce::Colour KwMeter::getSegmentColour (int segment) const
{
    // Segment 1 is the bottom one; with 12 green and 2 yellow, segments 1 to 12 are green, 13 and
    // 14 yellow, and the rest red.
    if (segment <= greenSegments)
        return greenColour;
    if (segment <= greenSegments + yellowSegments)
        return yellowColour;
    return redColour;
}

void KwMeter::setSegmentColours (juce::Colour green, juce::Colour yellow, juce::Colour red)
{
    greenColour = green;
    yellowColour = yellow;
    redColour = red;
    renderImages();
}

void KwMeter::setOutlineColour (juce::Colour outline)
{
    outlineColour = outline;
    renderImages();
}

void KwMeter::resized()
{
    renderImages();
}

void KwMeter::renderImages()
{
    width = getWidth();
    height = getHeight();
    if (width < 1 || height < 1)
    {
        litImage = {};
        unlitImage = {};
        needsFullRepaint = true;
        return;
    }

    litImage = juce::Image (juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
    unlitImage = juce::Image (juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
    juce::Graphics lit (litImage), unlit (unlitImage);
    lit.fillAll (unlitColour);
    unlit.fillAll (unlitColour);

    const float w = (float) width;
    // With 16 segments and a height of 161, s is 10: segment 1 starts at y 150 and segment 16 at y
    // 0.
    const float s = (float) (height - 1) / (float) numSegments;
    for (int i = 1; i <= numSegments; ++i)
    {
        const float y = (float) (height - 1) - (float) i * s;
        lit.setColour (getSegmentColour (i));
        lit.fillRect (1.0f, y, w - 2.0f, s);
        unlit.setColour (unlitColour);
        unlit.fillRect (1.0f, y, w - 2.0f, s);
        for (auto* g : { &lit, &unlit })
        {
            g->setColour (outlineColour);
            g->drawLine (1.0f, y, w - 1.0f, y, 2.0f);
        }
    }
    for (auto* g : { &lit, &unlit })
    {
        g->setColour (outlineColour);
        g->drawRect (0, 0, width, height, 1);
    }
    needsFullRepaint = true;
}

void KwMeter::moved()
{
    needsFullRepaint = true;
}

void KwMeter::paint (juce::Graphics& g)
{
    g.fillAll (unlitColour);
    if (litImage.isValid() && unlitImage.isValid())
    {
        const int h = litImage.getHeight();
        const int w = litImage.getWidth();
        // Example: at height 160 with 4 of 16 segments lit, litHeight is 40, so the unlit image
        // covers the top 120 rows.
        const int litHeight = (int) std::nearbyint ((double) h * litSegments / numSegments);
        g.drawImageAt (litImage, 0, 0);
        if (const int rows = juce::jmax (0, h - litHeight); rows > 0)
            g.drawImage (unlitImage, 0, 0, w, rows, 0, 0, w, rows);
    }
    // Clearing the flag lets showLitSegments skip repaints until the count changes again.
    needsFullRepaint = false;
}
