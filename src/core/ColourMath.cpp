/*
 * Converts 0xAARRGGBB colours to HSL and back, and derives the instrument colours from them.
 * DimmedColor and PressedColor go through RgbToHsl, scale S or L, and come back through HslToRgb.
 * There ToByte rounds each channel half to even and clamps it to 0..255. ContrastColor instead
 * weighs the raw bytes by luma.
 */
#include "core/ColourMath.h"

#include <algorithm>

namespace {

double Channel(TAlphaColor color, int shift)
{
    return double((color >> shift) & 0xFFu) / 255.0;
}

double Clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

double HueToChannel(double v1, double v2, double h)
{
    // The shifted hue is wrapped into 0..1 once, which is enough for H plus or minus 1/3 when H is
    // in 0..1.
    if (h < 0)
        h += 1;
    if (h > 1)
        h -= 1;
    if (h < 1.0 / 6.0)
        return v1 + (v2 - v1) * 6.0 * h;
    if (h < 0.5)
        return v2;
    if (h < 2.0 / 3.0)
        return v1 + (v2 - v1) * (2.0 / 3.0 - h) * 6.0;
    return Clamp01(v1);
}

TAlphaColor ToByte(double channel)
{
    return TAlphaColor(std::clamp(RoundHalfEvenToInt(channel * 255.0), 0, 255));
}

} // namespace

THsl RgbToHsl(TAlphaColor color)
{
    const double r = Channel(color, 16);
    const double g = Channel(color, 8);
    const double b = Channel(color, 0);
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    THsl out;
    out.L = (mx + mn) / 2;
    if (mx == mn)
        return out;
    const double d = mx - mn;
    out.S = out.L <= 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    double h;
    // Red is tested first, so a tie between the largest channels takes red's sector; dividing by 6
    // and adding 1 when negative then maps the sector onto 0..1.
    if (mx == r)
        h = (g - b) / d;
    else if (mx == g)
        h = (b - r) / d + 2;
    else
        h = (r - g) / d + 4;
    h /= 6;
    if (h < 0)
        h += 1;
    out.H = h;
    return out;
}

TAlphaColor HslToRgb(const THsl& hsl)
{
    double r, g, b;
    if (hsl.S == 0) {
        r = g = b = Clamp01(hsl.L);
    } else {
        const double v2 = hsl.L < 0.5 ? hsl.L * (1 + hsl.S) : hsl.L + hsl.S - hsl.L * hsl.S;
        const double v1 = 2 * hsl.L - v2;
        r = HueToChannel(v1, v2, hsl.H + 1.0 / 3.0);
        g = HueToChannel(v1, v2, hsl.H);
        b = HueToChannel(v1, v2, hsl.H - 1.0 / 3.0);
    }
    return 0xFF000000u | (ToByte(r) << 16) | (ToByte(g) << 8) | ToByte(b);
}

TAlphaColor DimmedColor(TAlphaColor color)
{
    THsl hsl = RgbToHsl(color);
    // Traced for pure red: S goes from 1 to 0.7 and L from 0.5 to 0.35, so v2 is 0.595 and v1 is
    // 0.105. That gives 152 for red and 27 for green and blue.
    hsl.S *= 0.7;
    hsl.L *= 0.7;
    return WithAlpha(HslToRgb(hsl), 0x4F);
}

TAlphaColor PressedColor(TAlphaColor color)
{
    THsl hsl = RgbToHsl(color);
    hsl.L *= 0.75;
    return HslToRgb(hsl);
}

TAlphaColor ContrastColor(TAlphaColor color)
{
    const double r = (color >> 16) & 0xFFu;
    const double g = (color >> 8) & 0xFFu;
    const double b = color & 0xFFu;
    // Mid grey, 0x80 in every channel, has luma 128/255, so d is about 0.498 and the result is
    // black.
    const float d = float(1.0 - (0.299 * r + 0.587 * g + 0.114 * b) / 255.0);
    return d >= 0.5f ? 0xFFFFFFFFu : 0xFF000000u;
}
