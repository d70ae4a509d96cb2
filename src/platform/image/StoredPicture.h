#pragma once

// The copy of a picture kept inside a catalogue record: at most 1024 pixels wide, so the
// tables that hold every picture of every album stay small.

#include "platform/image/ImageFile.h"

namespace platform::image {

inline constexpr int kStoredPictureWidth = 1024;

// The size a picture of size is stored at. Only the width is tested: wider than 1024 becomes
// 1024 wide, the height scaled by the same single-precision ratio (width / 1024) and rounded
// to nearest with halves to even; anything else keeps its size.
QSize storedPictureSize(QSize size);

// A copy of image at storedPictureSize. On failure error says why and image is the original,
// unchanged: never a half-changed picture.
[[nodiscard]] ImageResult reduceForStorage(const QImage& image);

// Decodes a picture file straight to storedPictureSize of its upright size; a large JPEG is
// reduced while decoding, so it never exists at full size in memory.
[[nodiscard]] ImageResult decodeFileForStorage(const QString& path);

} // namespace platform::image
