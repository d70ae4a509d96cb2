#include "presentation/slideshow/ShowFrames.h"

#include <gtest/gtest.h>

using namespace presentation::slideshow;

// Outer 4 and inner 2 on a 1000 x 800 picture: the outer line along the edges, the inner one
// on the rectangle at (4, 4) sized 992 x 792.
TEST(ShowFrames, OuterAndInnerFramesInThePicturesOwnPixels)
{
    const QRgb back = qRgb(10, 20, 30), outer = qRgb(255, 0, 0), inner = qRgb(0, 255, 0);
    QImage img(1000, 800, QImage::Format_ARGB32_Premultiplied);
    img.fill(back);
    drawOuterFrame(img, outer, 4);
    drawInnerFrame(img, inner, 2, 4);
    struct Probe {
        int x, y;
        QRgb colour;
    };
    const Probe probes[] = {
        {0, 400, outer},    {1, 400, outer},   {999, 400, outer}, {998, 400, outer},
        {500, 0, outer},    {500, 799, outer}, {0, 0, outer},     {999, 799, outer},
        {4, 400, inner},    {996, 400, inner}, {500, 4, inner},   {500, 796, inner},
        {10, 400, back},    {990, 400, back},  {500, 10, back},   {500, 500, back},
        {999 - 2, 4, back}, // the inner rectangle ends at 996: right of it the picture shows
    };
    for (const Probe& p : probes)
        EXPECT_EQ(img.pixel(p.x, p.y), p.colour | 0xff000000u) << p.x << "," << p.y;
    // Rounded corners: the inner frame's corner point stays the picture's.
    EXPECT_NE(img.pixel(4, 4), inner | 0xff000000u);
}

TEST(ShowFrames, NoWidthDrawsNothing)
{
    QImage img(50, 40, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    const QImage before = img;
    drawOuterFrame(img, qRgb(255, 0, 0), 0);
    drawInnerFrame(img, qRgb(255, 0, 0), 0, 0);
    EXPECT_EQ(img, before);
}
