#pragma once

// Still WebP pictures decoded by libwebp itself, reduced while decoding: no full-size copy of
// a large picture is made for a thumbnail. Qt's WebP reader can only decode at full size.

#include "platform/image/DecodeCost.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace platform::image::webp {

struct Header {
    QSize size;
    bool alpha = false;
    bool lossless = false;
    bool animated = false;
};

// The header of the WebP data, or nothing when it is not a readable WebP header.
std::optional<Header> readHeader(const uchar* data, qsizetype size);

// What libwebp allocates to decode header's picture at target size.
DecodeCost decodeCost(const Header& header, QSize target);

// Decodes still WebP data at target size (libwebp's own scaler); a null image and the reason
// when it fails. Format_ARGB32 when the picture has alpha, Format_RGB32 otherwise, with the
// picture's colour profile, as Qt's own WebP reader gives them.
QImage decodeScaled(const uchar* data, qsizetype size, const Header& header, QSize target,
                    QString* reason);

} // namespace platform::image::webp
