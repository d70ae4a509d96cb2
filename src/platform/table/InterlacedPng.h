#pragma once

// Stored pictures as Adam7-interlaced PNGs: a plain PNG any reader opens, whose coarse passes
// come first, so a thumbnail can be made from the start of its bytes alone.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace platform::detail {

// True when image holds more than 8 bits a channel, which an 8-bit PNG would lose.
bool deeperThan8Bits(const QImage& image);

// image as an interlaced PNG of 8-bit RGB, or RGBA when its format has alpha, at a low zlib
// level; lossless for pictures of up to 8 bits a channel. Empty, with the reason in why, when
// it cannot be written.
QByteArray writeInterlacedPng(const QImage& image, QString* why);

} // namespace platform::detail
