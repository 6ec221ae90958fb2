#include "modSigAnimationComp.h"

#include <cmath>

modSigAnimationComp::modSigAnimationComp (ModSigState& state) : modSigState (state)
{
    for (int i = 0; i < numBars; ++i)
    {
        levels[(size_t) i].referTo (modSigState.values[(size_t) i]);
        const auto sourceColour = theme->getColour (i < 4 ? 15 : (i < 6 ? 16 : 17));
        barColours[(size_t) i] = sourceColour.brighter (0.65f);
    }

    // Every entry is read at each tick: any source may move while the others stand still (an
    // LFO resting at exactly 0 while a macro turns). Listening to the values instead would bring
    // one message per source after the tick, and with them paints of their own.
    modSigState.addTickListener (*this);
    // Every paint fills the whole strip, so a bar's repaint needs nothing behind it painted.
    setOpaque (true);
}

modSigAnimationComp::~modSigAnimationComp()
{
    modSigState.removeTickListener (*this);
}

void modSigAnimationComp::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto cellWidth = juce::jmax ((w - 9.0f) * 0.1f, 0.0f);

    cells.clear();
    for (int i = 0; i < numBars; ++i)
        cells.addWithoutMerging ({ (float) i * (cellWidth + 1.0f), 0.0f, cellWidth, h });

    barsReady = false;
    barPaths.clear();
    updateDisp();
}

juce::Rectangle<float> modSigAnimationComp::cellAt (int i) const
{
    return i < cells.getNumRectangles() ? cells.getRectangle (i) : juce::Rectangle<float>();
}

float modSigAnimationComp::barWidthFor (int i) const
{
    const auto level = (float) static_cast<double> (levels[(size_t) i].getValue());
    const auto cell = cellAt (i);
    const auto width = juce::jmax (cell.getWidth() - (1.0f - level) * cell.getWidth(), 0.0f);
    return cell.getHeight() > 0.0f ? width : 0.0f;
}

void modSigAnimationComp::updateDisp()
{
    // Ten rectangles: built right here on the message thread, where the levels are read too.
    // Most ticks find nothing new to show: the levels come every 40 ms of audio.
    const bool rebuildAll = barPaths.size() != (size_t) numBars;
    if (rebuildAll)
        barPaths.assign ((size_t) numBars, {});

    juce::Rectangle<float> changed;
    for (int i = 0; i < numBars; ++i)
    {
        const auto width = barWidthFor (i);
        auto& old = barWidths[(size_t) i];
        if (! rebuildAll && std::abs (width - old) < visibleEdgeMove)
            continue;

        // Only the strip between the old edge and the new one changes.
        const auto cell = cellAt (i);
        const auto strip = juce::Rectangle<float>::leftTopRightBottom (cell.getX() + juce::jmin (old, width), cell.getY(),
                                                                       cell.getX() + juce::jmax (old, width), cell.getBottom());
        changed = changed.isEmpty() ? strip : changed.getUnion (strip);

        old = width;
        juce::Path bar;
        if (width > 0.0f)
            bar.addRectangle (cell.getX(), cell.getY(), width, cell.getHeight());
        barPaths[(size_t) i] = std::move (bar);
    }

    barsReady = true;
    if (rebuildAll)
        lastRepaintArea = getLocalBounds();
    else if (! changed.isEmpty())
        lastRepaintArea = changed.expanded (1.0f, 0.0f).getSmallestIntegerContainer().getIntersection (getLocalBounds());
    else
        lastRepaintArea = {};
    if (! lastRepaintArea.isEmpty())
        repaint (lastRepaintArea);
}

void modSigAnimationComp::paint (juce::Graphics& g)
{
    g.fillAll (theme->getColour (4));

    // The last bars stay until new levels come: a repaint for any other reason (a menu or a
    // bubble passing over, the transport stopped) must not blank them.
    if (! barsReady)
        return;

    for (size_t i = 0; i < barPaths.size(); ++i)
        if (! barPaths[i].isEmpty())
        {
            g.setColour (barColours[i]);
            g.fillPath (barPaths[i]);
        }
}
