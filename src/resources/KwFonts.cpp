/*
 * Maps each Face to the bytes and size of its font file compiled into KwFontData; the result
 * points into that static data.
 */
#include "KwFonts.h"

#include "KwFontData.h"

namespace KwFonts
{
FontFile getFontFile (Face face)
{
    switch (face)
    {
        case Face::nunitoExtraLight:
            return { KwFontData::NunitoSans_200ExtraLight_ttf, (size_t) KwFontData::NunitoSans_200ExtraLight_ttfSize };
        case Face::nunitoLight:
            return { KwFontData::NunitoSans_300Light_ttf, (size_t) KwFontData::NunitoSans_300Light_ttfSize };
        case Face::nunitoRegular:
            return { KwFontData::NunitoSans_400Regular_ttf, (size_t) KwFontData::NunitoSans_400Regular_ttfSize };
        case Face::nunitoSemiBold:
            return { KwFontData::NunitoSans_600SemiBold_ttf, (size_t) KwFontData::NunitoSans_600SemiBold_ttfSize };
        case Face::nunitoBold:
            return { KwFontData::NunitoSans_700Bold_ttf, (size_t) KwFontData::NunitoSans_700Bold_ttfSize };
        case Face::nunitoBlack:
            return { KwFontData::NunitoSans_900Black_ttf, (size_t) KwFontData::NunitoSans_900Black_ttfSize };
        case Face::openSansBold:
            return { KwFontData::OpenSansBold_ttf, (size_t) KwFontData::OpenSansBold_ttfSize };
    }
    // Reached only when face holds a value outside the enumerators, such as one cast from a stored
    // number; it falls back to the semi-bold face.
    return { KwFontData::NunitoSans_600SemiBold_ttf, (size_t) KwFontData::NunitoSans_600SemiBold_ttfSize };
}
} // namespace KwFonts
