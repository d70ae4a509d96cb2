/*
 * Measures contrast by relative luminance and picks inks and tints by it. Both readable functions
 * return the colour they were given if it passes their threshold, and otherwise look for a
 * replacement.
 */
#include "platform/ui/Contrast.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {

constexpr double kReadable = 4.5;
constexpr QRgb kDarkInk = 0xFF000000;
constexpr QRgb kLightInk = 0xFFFFFFFF;

double channel(int v)
{
    const double c = v / 255.0;
    // Undoes the sRGB gamma curve, because luminance is a weighted sum of linear light.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(QRgb c)
{
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

} // namespace

double contrastRatio(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QRgb readableInk(QRgb background, QRgb preferred)
{
    if (contrastRatio(background, preferred) >= kReadable)
        return preferred;
    // One of the two always reaches 4.5: their ratios multiply to 21, so the larger is at least
    // 4.58.
    return contrastRatio(background, kDarkInk) >= contrastRatio(background, kLightInk) ? kDarkInk
                                                                                       : kLightInk;
}

QRgb readableTint(QRgb colour, QRgb background)
{
    constexpr double kVisible = 3.0;
    if (contrastRatio(colour, background) >= kVisible)
        return colour;
    // Near luminance 0.18 black and white contrast about equally: 0.23 / 0.05 = 4.6 against 1.05 /
    // 0.23 = 4.57.
    const bool darken = luminance(background) > 0.18;
    QColor c = QColor::fromRgba(colour).toHsl();
    // Steps of 8 can miss the end of the range: from 100 downwards the last lightness tried is 4.
    // The opaque ink below covers the case where no step was enough.
    for (int l = c.lightness(); l >= 0 && l <= 255; l += darken ? -8 : 8) {
        const QColor tint = QColor::fromHsl(c.hslHue(), c.hslSaturation(), l, c.alpha());
        if (contrastRatio(tint.rgba(), background) >= kVisible)
            return tint.rgba();
    }
    return darken ? kDarkInk : kLightInk;
}

} // namespace platform::ui
