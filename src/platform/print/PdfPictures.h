#pragma once

// Pictures of a PDF document made by our own encoder instead of Qt's PDF writer, which embeds
// every opaque picture as JPEG at a fixed high quality. Qt draws a small placeholder picture in
// each picture's place (PDF draws an image into its unit square, so the placeholder's pixel size
// does not change where or how large it prints); when the document is finished, each
// placeholder's image object is replaced by the encoded picture and the cross-reference table is
// written again.

#include <QImage>
#include <QTemporaryFile>

#include <vector>

class QIODevice;

namespace platform::print {

// JPEG quality of the pictures in a PDF unless the canvas is told otherwise.
inline constexpr int kDefaultPictureQuality = 80;

// The pixel size of the placeholder drawn for the picture numbered index: a different size for
// every index, so each placeholder's image object is known by its size alone.
QSize placeholderSize(int index);

// The pictures of one document, encoded as they are drawn and kept in a temporary file, so a long
// album does not hold its pictures in memory.
class PdfPictures {
public:
    // Throws PrintError when the temporary file cannot be made.
    PdfPictures();

    // Encodes picture (any format) as JPEG at quality (1 to 100): grey pictures with one channel,
    // others as RGB; an alpha channel that is not fully opaque becomes a soft mask beside the
    // colour. Returns the picture's number. Throws PrintError when it cannot.
    int add(const QImage& picture, int quality);
    int count() const { return int(entries_.size()); }

    // Writes pdf (Qt's document holding the placeholders of every picture added) to out with
    // each placeholder replaced by its picture. Throws PrintError when pdf is not laid out as
    // expected or a placeholder is missing or found twice; out then holds an unfinished file.
    void writeDocument(const QByteArray& pdf, QIODevice& out);

private:
    struct Entry {
        int width = 0, height = 0;
        bool grey = false;
        qint64 jpegAt = 0, jpegSize = 0;
        qint64 maskAt = 0, maskSize = 0; // a zlib stream of the alpha values; size 0 when opaque
    };
    qint64 append(const QByteArray& bytes);
    QByteArray read(qint64 at, qint64 size);

    QTemporaryFile spill_;
    std::vector<Entry> entries_;
};

} // namespace platform::print
