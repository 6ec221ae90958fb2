#pragma once

#include <vector>

class KwSweepFeed;

// The points of the modulation sweep and the feed they come from: one point per 128 samples,
// starting again at the left after 1024 points. The engine writes the points into a lock-free
// feed; the sweep's face takes them in batches of at least 16, so the audio thread never waits
// for drawing. It lives with the processor, so a window opened again shows the line where it
// was. Message thread only, but for the feed.
class KwSweepTrace
{
public:
    static constexpr int pointsPerSweep = 1024;
    static constexpr int minHandOver = 16;

    KwSweepTrace();

    // The feed belongs to the engine, which outlives the trace.
    void setFeed (KwSweepFeed* feed) noexcept { sweepFeed = feed; }
    // The engine fills the feed only while a display that shows the sweep has switched it on.
    void setFeedEnabled (bool enabled) noexcept;
    bool isFeedEnabled() const noexcept;

    // Appends points, starting over past a whole sweep. Returns the first point that changed,
    // or -1 when the sweep started over.
    int append (const float* points, int numPoints);
    // Takes what waits in the feed once a batch is ready or the feed fell silent. True when
    // points were taken; `firstChanged` is then what append returned.
    bool takeWaiting (int& firstChanged);

    // The points of the sweep in progress, left to right; it starts full of zeros, so that real
    // points begin at the left edge.
    const std::vector<float>& getPoints() const noexcept { return sweepValues; }

private:
    KwSweepFeed* sweepFeed = nullptr;
    std::vector<float> incoming;
    std::vector<float> sweepValues;
};
