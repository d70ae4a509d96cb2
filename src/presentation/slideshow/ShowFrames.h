#pragma once

// The two frames a runner draws over a picture while a transition runs, in the picture's own
// pixels: the outer one along its edges with square corners, the inner one the outer width in,
// with corners rounded by kInnerFrameRadius.

#include <QImage>
#include <QRgb>

namespace presentation::slideshow {

void drawOuterFrame(QImage& picture, QRgb colour, int width);
void drawInnerFrame(QImage& picture, QRgb colour, int width, int outerWidth);

} // namespace presentation::slideshow
