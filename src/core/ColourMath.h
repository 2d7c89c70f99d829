#pragma once
// Colour arithmetic of the instrument controls: the dimmed lamp, the pressed face and the
// black-or-white contrast colour. Colours are 0xAARRGGBB; the HSL round trip rounds each
// channel half to even so that the documented examples come out exactly.

#include "core/DesignModel.h"

struct THsl
{
    double H = 0; // 0..1
    double S = 0; // 0..1
    double L = 0; // 0..1
};

// Alpha is ignored; r, g, b are taken as channel / 255.
THsl RgbToHsl(TAlphaColor color);
// Always opaque (alpha 0xFF); channels rounded half to even.
TAlphaColor HslToRgb(const THsl& hsl);

// S and L times 0.7, alpha 0x4F: the unlit lamp. DimmedColor(0xFFFF0000) == 0x4F981B1B.
TAlphaColor DimmedColor(TAlphaColor color);
// L times 0.75, opaque whatever the input alpha: the held face. PressedColor(0xFF808080) == 0xFF606060.
TAlphaColor PressedColor(TAlphaColor color);
// White on dark colours, black on light ones (luma below one half as a 32-bit float).
TAlphaColor ContrastColor(TAlphaColor color);

// Replaces the alpha byte.
constexpr TAlphaColor WithAlpha(TAlphaColor color, quint8 alpha)
{
    return (color & 0x00FFFFFFu) | (TAlphaColor(alpha) << 24);
}
