#pragma once

// Text colours that stay readable on any background colour.

#include <QRgb>

namespace platform::ui {

// Contrast ratio of two colours by their relative luminance (1 to 21; alpha ignored).
double contrastRatio(QRgb a, QRgb b);
// The preferred text colour when it is readable on background (contrast at least 4.5),
// else a near-black or a white ink, whichever the background's lightness favours.
QRgb readableInk(QRgb background, QRgb preferred);
// The colour itself when it stands out from background (contrast at least 3), else the same
// hue made darker (or lighter, on a dark background) until it does.
QRgb readableTint(QRgb colour, QRgb background);

} // namespace platform::ui
