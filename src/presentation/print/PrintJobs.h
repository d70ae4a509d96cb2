#pragma once

// The three things the print window prints, each one whole document: a picture placed as on the
// preview paper, an album's picture items with thumbnails, and a text file's lines.

#include "presentation/print/PagePrinter.h"

#include <QImage>
#include <QRect>
#include <QStringList>

namespace platform {
class TClientDataSet;
}

namespace presentation::print {

inline constexpr int kDescriptionLineLength = 65;
// Pictures are scaled to at most this many dots per inch before they are drawn, so a large
// photo never goes into the document whole.
inline constexpr int kPictureDpi = 300;

// The description as printed: one line when it has at most 65 characters, else the first 65
// and all the rest.
QStringList splitDescription(const QString& description);

// The picture's device rectangle on a page whose logical size is 80000 × 100000: control is the
// picture's place inside the preview paper of size paper. macFlag: no device offsets.
QRect pictureDeviceRect(const PagePrinter& p, QRect control, QSize paper, bool macFlag);

// picture scaled (never enlarged) to the size it prints at in dest on a canvas of resolution dpi.
QImage scaledForPrint(const QImage& picture, QSize dest, int dpi);

struct PictureJob {
    QString title;       // the header's title (Edit1)
    QString description; // printed under the picture (Edit2)
    QImage picture;
    QRect control; // the picture's place in the preview paper
    QSize paper;   // the preview paper's size
};

// Prints job as one document. Any failure aborts the document and is thrown.
void PrintPicture(PagePrinter& p, const PictureJob& job);

// Prints the picture items of album from items (the item table, open), in name order: a
// thumbnail from the file its Path names when that is an absolute path of an existing file,
// from the stored picture when Path is not absolute, none otherwise; the description and the
// date. The table's index and filter are changed. Any failure aborts the document and is thrown.
void PrintAlbum(PagePrinter& p, platform::TClientDataSet& items, const QString& album);

// Prints lines, 47 a page, under the title "Print - <fileName>". Any failure aborts.
void PrintTextFile(PagePrinter& p, const QStringList& lines, const QString& fileName);

} // namespace presentation::print
