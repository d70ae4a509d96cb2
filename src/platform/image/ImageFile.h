#pragma once

// Reading and writing picture files with memory caps and plain-language errors.

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class QByteArray;

namespace platform::image {

// Most memory one decoded picture may take. Larger pictures are refused before decoding.
inline constexpr int kAllocationLimitMB = 256;
inline constexpr qint64 kAllocationLimitBytes = qint64(kAllocationLimitMB) * 1024 * 1024;
// Most pixels a picture may declare, however small it is decoded: a header claiming more lies
// or names a picture no one can use, and is refused by every reader alike.
inline constexpr qint64 kMostDeclaredPixels = qint64(16384) * 16384;

// A decoded picture, or the reason why there is none.
struct ImageResult {
    QImage image;
    QString error;
    // A file that decodes only in part (cut short, damaged data) is an error; what could be
    // read is kept here, for a caller that shows it with a warning. Never stored.
    QImage partial = {};
    bool ok() const { return error.isEmpty(); }
};

// The outcome of a save: empty error on success.
struct SaveResult {
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Given a picture's upright size, the size to decode it at (never larger than it).
using SizeRule = std::function<QSize(QSize upright)>;

// A picture file whose header has been read but none of its pixels, so the memory its decode
// will take is known before any of it is taken.
class PendingDecode {
public:
    // The decoded picture will fit within box (aspect kept, never enlarged); an invalid box
    // means full size.
    PendingDecode(const QString& path, QSize box);
    // The decoded picture will have the size rule gives; an empty rule means full size.
    PendingDecode(const QString& path, const SizeRule& rule);
    // The same for picture bytes (a stored picture field).
    PendingDecode(const QByteArray& bytes, QSize box);
    ~PendingDecode();
    PendingDecode(const PendingDecode&) = delete;
    PendingDecode& operator=(const PendingDecode&) = delete;

    // Bytes the decoder is expected to hold at its peak; 0 when the header already showed
    // that decode() can only report an error.
    qint64 peakBytes() const;
    // Decodes and frees the decoder; the picture or the reason why there is none. Once only.
    [[nodiscard]] ImageResult decode();

private:
    struct State;
    std::unique_ptr<State> s_;
};

// Decodes a picture file at full size, turned upright by its EXIF orientation.
[[nodiscard]] ImageResult decodeFile(const QString& path);

// Decodes a picture file so that it fits within box (aspect kept, never enlarged), upright.
// JPEG and still WebP files are reduced while decoding, so a large photo never exists at full
// size in memory.
[[nodiscard]] ImageResult decodeFileScaled(const QString& path, QSize box);

// Decodes a picture file at exactly the size rule gives, upright. JPEG files are reduced by a
// power of two while decoding, then resized to that size.
[[nodiscard]] ImageResult decodeFileSized(const QString& path, const SizeRule& rule);

// Decodes picture bytes (a stored picture field); an invalid box means full size.
[[nodiscard]] ImageResult decodeBytes(const QByteArray& bytes, QSize box = {});

// Saves image to path in the format named by its extension (".jpg", ".png", ".bmp"...),
// through a temporary file renamed over the target, so a failed save leaves the old file.
// quality is the format's 0-100 setting, -1 for its default.
[[nodiscard]] SaveResult encodeFile(const QImage& image, const QString& path, int quality = -1);

// size scaled down to fit within box, aspect kept; unchanged when it already fits.
QSize fitWithin(QSize size, QSize box);

} // namespace platform::image
