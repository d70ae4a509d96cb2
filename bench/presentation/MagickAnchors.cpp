#include "FilterAnchors.h"

#include <Magick++.h>

#include <QElapsedTimer>

#include <algorithm>
#include <functional>

namespace {

Magick::Image magickOf(const QImage& rgba)
{
    Magick::Image image(size_t(rgba.width()), size_t(rgba.height()), "RGBA", Magick::CharPixel,
                        rgba.constBits());
    image.interpolate(Magick::BilinearInterpolatePixel); // as our warps sample
    return image;
}

QImage qImageOf(Magick::Image& image)
{
    QImage out(int(image.columns()), int(image.rows()), QImage::Format_RGBA8888);
    image.write(0, 0, image.columns(), image.rows(), "RGBA", Magick::CharPixel, out.bits());
    return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// On a fresh image made from rgba before the clock starts (a shared image would be copied
// inside the operation). The operation alone is timed.
AnchorRun timeMagick(const QImage& rgba, bool picture,
                     const std::function<void(Magick::Image&)>& operation)
{
    Magick::Image image = magickOf(rgba);
    QElapsedTimer timer;
    timer.start();
    operation(image);
    AnchorRun run;
    run.seconds = timer.nsecsElapsed() / 1e9;
    if (picture)
        run.picture = qImageOf(image);
    return run;
}

QRect centredSquare(const QImage& rgba, int side)
{
    return {(rgba.width() - side) / 2, (rgba.height() - side) / 2, side, side};
}

} // namespace

void setUpMagick(int threads)
{
    Magick::InitializeMagick(nullptr);
    Magick::ResourceLimits::thread(MagickCore::MagickSizeType(threads));
    Magick::ResourceLimits::memory(MagickCore::MagickSizeType(4) << 30);
    Magick::ResourceLimits::area(MagickCore::MagickSizeType(2) << 30);
}

// Modulate with brightness and saturation at 100 % turns the hue in HSL, which keeps each
// pixel's largest and smallest channel as our HSV turn does: the same colours.
AnchorRun magickHue(const QImage& rgba, bool picture, double turns)
{
    return timeMagick(rgba, picture,
                      [&](Magick::Image& image) { image.modulate(100, 100, 100 + 200 * turns); });
}

// Magick's wave moves columns up and down and grows the picture by twice the amplitude. With
// check, the picture is the wave of the transposed input transposed back and cut to size:
// rows moved sideways by -amplitude sin(2 pi y / length), our Wave at phase 0.5.
AnchorRun magickWave(const QImage& rgba, bool picture, double amplitude, double length, bool check)
{
    AnchorRun run =
        timeMagick(rgba, false, [&](Magick::Image& image) { image.wave(amplitude, length); });
    if (picture && check) {
        Magick::Image image = magickOf(rgba);
        image.transpose();
        image.wave(amplitude, length);
        image.crop(
            Magick::Geometry(size_t(rgba.height()), size_t(rgba.width()), 0, ssize_t(amplitude)));
        image.transpose();
        run.picture = qImageOf(image);
    }
    return run;
}

// Magick swirls the ellipse filling its picture, we the circle of half the shorter side: it
// swirls the square around that circle, so both turn the same pixels.
AnchorRun magickSwirlSquare(const QImage& rgba, bool picture, double degrees)
{
    const QRect square = centredSquare(rgba, std::min(rgba.width(), rgba.height()));
    AnchorRun run =
        timeMagick(rgba.copy(square), picture, [&](Magick::Image& image) { image.swirl(degrees); });
    run.at = square.topLeft();
    return run;
}

// Implode (negative: a radial magnify) of the square around our lens, so both move the pixels
// of the same circle; its strength grows towards the middle where our lens is even, so the
// pictures differ and only the time is compared.
AnchorRun magickImplodeSquare(const QImage& rgba, bool, double amount, int side)
{
    return timeMagick(rgba.copy(centredSquare(rgba, side)), false,
                      [&](Magick::Image& image) { image.implode(amount); });
}
