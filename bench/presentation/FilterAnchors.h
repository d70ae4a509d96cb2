#pragma once

// The anchors of the filter speed table: libvips and ImageMagick (Magick++) doing the same work
// as one of our filters on the picture in memory, on the threads set up below.

#include <QImage>
#include <QPoint>

#include <vector>

// One run of an anchor; picture: also give its result when it can be compared.
struct AnchorRun {
    double seconds = 0;
    // The result as Format_ARGB32_Premultiplied, lying at `at` in our output; null
    // where the anchor draws a different picture and only its time is compared.
    QImage picture;
    QPoint at;
};

// Both libraries on this many threads; false when libvips cannot start.
bool setUpVips(int threads);
void setUpMagick(int threads);

// libvips (VipsAnchors.cpp); rgba is Format_RGBA8888, opaque.
AnchorRun vipsInvert(const QImage& rgba, bool picture);
AnchorRun vipsRowScale(const QImage& rgba, bool picture, const std::vector<double>& rowFactors);
// Each colour channel through a table of 256 levels.
AnchorRun vipsTable(const QImage& rgba, bool picture, const std::vector<int>& table);
AnchorRun vipsBox(const QImage& rgba, bool picture, double radius);
AnchorRun vipsUnsharp3x3(const QImage& rgba, bool picture, double amount);
AnchorRun vipsGreyRelief(const QImage& rgba, bool picture, double mix);
AnchorRun vipsDodgeSketch(const QImage& rgba, bool picture, double radius);
AnchorRun vipsEdgeSketch(const QImage& rgba, bool picture, double radius);

// ImageMagick (MagickAnchors.cpp), bilinear sampling where it samples.
AnchorRun magickHue(const QImage& rgba, bool picture, double turns);
AnchorRun magickWave(const QImage& rgba, bool picture, double amplitude, double length, bool check);
AnchorRun magickSwirlSquare(const QImage& rgba, bool picture, double degrees);
AnchorRun magickImplodeSquare(const QImage& rgba, bool picture, double amount, int side);
