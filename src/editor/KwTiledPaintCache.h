// The window's content kept as an image, painted in tiles: a paint renders only what changed, and
// inside a host's idle call no more of it than the call has time for. The rest shows as it was
// (or the window's background, before the first paint) and is painted in the next call.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KwTiledPaintCache final : public juce::CachedComponentImage
{
public:
    explicit KwTiledPaintCache (juce::Component& componentToCache);

    void paint (juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

    // In the component's own coordinates: small enough that one tile fits in what is left of an
    // idle call, large enough that a whole window is a few dozen tiles.
    static constexpr int tileSize = 128;
    static constexpr std::chrono::steady_clock::duration longestTileToWaitFor = std::chrono::milliseconds (3);

private:
    // Renders the invalid part of one tile into the image; returns how long that took.
    std::chrono::steady_clock::duration renderTile (const juce::Rectangle<int>& tile, float scale);

    juce::Component& owner;
    juce::Image image;
    float imageScale = 0.0f;
    // What the image holds as the component would paint it now, in the component's coordinates.
    juce::RectangleList<int> valid;
    std::chrono::steady_clock::duration recentTile {};

    JUCE_DECLARE_NON_COPYABLE (KwTiledPaintCache)
};
