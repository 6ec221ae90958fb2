#include "KwTiledPaintCache.h"

#include "KwMessageDeadline.h"

#include <algorithm>

KwTiledPaintCache::KwTiledPaintCache (juce::Component& componentToCache) : owner (componentToCache) {}

void KwTiledPaintCache::paint (juce::Graphics& g)
{
    const auto bounds = owner.getLocalBounds();
    if (bounds.isEmpty())
        return;

    const auto scale = (float) g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto pixels = (bounds.toFloat() * scale).getSmallestIntegerContainer();
    if (image.isNull() || scale != imageScale || image.getWidth() != pixels.getWidth()
        || image.getHeight() != pixels.getHeight())
    {
        image = juce::Image (juce::Image::ARGB, pixels.getWidth(), pixels.getHeight(), true);
        imageScale = scale;
        valid.clear();
    }

    // Tile by tile while the host's idle call has time for one more as long as the longest lately
    // (but never waiting for more than a few milliseconds' time, so that a slow tile is painted
    // too); a tile left over is painted in the next call.
    juce::RectangleList<int> leftOver;
    std::chrono::steady_clock::duration longestTile {};
    for (int y = 0; y < bounds.getHeight(); y += tileSize)
    {
        for (int x = 0; x < bounds.getWidth(); x += tileSize)
        {
            const auto tile = juce::Rectangle<int> (x, y, tileSize, tileSize).getIntersection (bounds);
            if (! g.clipRegionIntersects (tile) || valid.containsRectangle (tile))
                continue;
            if (! kwvst2::MessageDeadline::leavesTimeFor (std::min (std::max (longestTile, recentTile), longestTileToWaitFor)))
            {
                leftOver.add (tile);
                continue;
            }
            longestTile = std::max (longestTile, renderTile (tile, scale));
        }
    }

    if (longestTile > std::chrono::steady_clock::duration {})
        recentTile = longestTile;

    {
        const juce::Graphics::ScopedSaveState state (g);
        g.setOpacity (1.0f);
        // At one image pixel to a screen pixel, only the part the clip can show: the renderer
        // clips an image through an edge table of the image's whole height, which for a meter's
        // few pixels cost more than the meter's own paint. (Scaled, a part would be resampled
        // differently at its edges.)
        const auto shown = (g.getClipBounds().getIntersection (bounds).toFloat() * scale)
                               .getSmallestIntegerContainer()
                               .getIntersection (image.getBounds());
        if (scale == 1.0f)
        {
            if (! shown.isEmpty())
                g.drawImageAt (image.getClippedImage (shown), shown.getX(), shown.getY());
        }
        else
        {
            g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale), false);
        }
    }

    leftOver.consolidate();
    for (const auto& area : leftOver)
        owner.repaint (area);
}

std::chrono::steady_clock::duration KwTiledPaintCache::renderTile (const juce::Rectangle<int>& tile, float scale)
{
    const auto start = std::chrono::steady_clock::now();
    juce::RectangleList<int> stale (tile);
    stale.subtract (valid);

    for (const auto& area : stale)
        image.clear ((area.toFloat() * scale).getSmallestIntegerContainer());
    {
        juce::Graphics tileGraphics (image);
        tileGraphics.addTransform (juce::AffineTransform::scale (scale));
        tileGraphics.reduceClipRegion (stale);
        owner.paintEntireComponent (tileGraphics, true);
    }
    valid.add (tile);
    return std::chrono::steady_clock::now() - start;
}

bool KwTiledPaintCache::invalidateAll()
{
    valid.clear();
    return true;
}

bool KwTiledPaintCache::invalidate (const juce::Rectangle<int>& area)
{
    valid.subtract (area);
    return true;
}

void KwTiledPaintCache::releaseResources()
{
    image = {};
    valid.clear();
}
