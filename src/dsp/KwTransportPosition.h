#pragma once

#include <atomic>

// Where the host's transport stands, as the tempo-locked nodes read it: the quarter-note position
// while the host plays, -1 while it is stopped. The engine writes it once per block.
struct KwTransportPosition
{
    std::atomic<float> hostPpqPosition { 0.0f };
};
