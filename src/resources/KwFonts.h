#pragma once

#include <cstddef>

// The seven font files built into the plug-in. Nothing is read from disk: the text of the window
// looks the same whatever fonts the user has installed.
namespace KwFonts
{
enum class Face
{
    nunitoExtraLight,
    nunitoLight,
    nunitoRegular,
    nunitoSemiBold,
    nunitoBold,
    nunitoBlack,
    openSansBold
};

struct FontFile
{
    const void* data;
    size_t size;
};

FontFile getFontFile (Face face);
} // namespace KwFonts
