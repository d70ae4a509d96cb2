/*
 * Works out the size a picture is stored at and brings pictures to it. storedPictureSize holds the
 * rule, and both routes use it: reduceForStorage scales a picture already in memory, while
 * decodeFileForStorage passes the rule itself to the file decoder.
 */
#include "platform/image/StoredPicture.h"

#include <algorithm>
#include <cmath>

namespace platform::image {

namespace {

// Rounds to the nearest integer, halves to the even neighbour (the default rounding mode).
int roundHalfEven(double v)
{
    return int(std::nearbyint(v));
}

} // namespace

QSize storedPictureSize(QSize size)
{
    if (size.width() <= kStoredPictureWidth || size.height() <= 0)
        return size;
    // 4000 x 3000 gives a ratio of 3.90625 and so 1024 x 768. At 2048 x 1001 the height comes to
    // 500.5 and rounds to 500.
    const float ratio = float(size.width()) / float(kStoredPictureWidth);
    // A very wide strip keeps at least one row.
    return QSize(roundHalfEven(size.width() / double(ratio)),
                 std::max(1, roundHalfEven(size.height() / double(ratio))));
}

ImageResult reduceForStorage(const QImage& image)
{
    if (image.isNull())
        return {image, QStringLiteral("Cannot reduce the picture: there is no picture.")};
    const QSize target = storedPictureSize(image.size());
    // A picture that needs no change is returned as it is, without resampling.
    if (target == image.size())
        return {image, {}};
    QImage reduced = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (reduced.isNull() || reduced.size() != target)
        return {image, QStringLiteral("Cannot reduce the picture from %1 x %2 to %3 x %4 "
                                      "pixels: there is not enough memory.")
                           .arg(image.width())
                           .arg(image.height())
                           .arg(target.width())
                           .arg(target.height())};
    return {reduced, {}};
}

ImageResult decodeFileForStorage(const QString& path)
{
    return decodeFileSized(path, storedPictureSize);
}

} // namespace platform::image
