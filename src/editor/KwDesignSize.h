#pragma once

// The size the window's layout is designed at. Every panel cuts its children at fractions of its
// own bounds, so every size the window offers is this one scaled (or widened in width mode), and
// the scale the settings keep is the window's height over the design height.
namespace kw::design
{
constexpr int width = 1150;
constexpr int height = 670;
// Width over height: the shape a scaled window keeps.
constexpr float aspectRatio = (float) width / (float) height;
} // namespace kw::design
