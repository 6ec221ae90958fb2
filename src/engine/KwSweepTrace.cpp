#include "KwSweepTrace.h"

#include "KwSweepFeed.h"

KwSweepTrace::KwSweepTrace()
{
    incoming.resize ((size_t) KwSweepFeed::capacity);
    sweepValues.reserve ((size_t) pointsPerSweep);
    sweepValues.assign ((size_t) pointsPerSweep, 0.0f);
}

void KwSweepTrace::setFeedEnabled (bool enabled) noexcept
{
    if (sweepFeed != nullptr)
        sweepFeed->feedEnabled.store (enabled);
}

bool KwSweepTrace::isFeedEnabled() const noexcept
{
    return sweepFeed != nullptr && sweepFeed->feedEnabled.load();
}

bool KwSweepTrace::takeWaiting (int& firstChanged)
{
    if (sweepFeed == nullptr)
        return false;

    // A silent call means the selection left the sweep's sources: what is still waiting is
    // taken, and then the sweep stands still.
    const auto silence = sweepFeed->takeSilenceMark();
    if (sweepFeed->getNumReady() < minHandOver && ! silence)
        return false;

    const auto n = sweepFeed->pop (incoming.data(), (int) incoming.size());
    if (n <= 0)
        return false;
    firstChanged = append (incoming.data(), n);
    return true;
}

int KwSweepTrace::append (const float* points, int numPoints)
{
    // The line only grows at its end, so unless it starts over only the points from the old
    // end on change.
    int firstChanged = (int) sweepValues.size() - 1;
    for (int i = 0; i < numPoints; ++i)
    {
        if ((int) sweepValues.size() >= pointsPerSweep)
        {
            sweepValues.clear();
            firstChanged = -1;
        }
        sweepValues.push_back (points[i]);
    }
    return firstChanged;
}
