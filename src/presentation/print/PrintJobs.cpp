/*
 * Prints a picture, an album or a text file, each inside a DocumentGuard, so an exception on the
 * way aborts the document. The two lists keep a running logical y that starts at the page height,
 * which makes pageBreak print the first header before the first entry. Album pictures are decoded
 * to roughly their printed size ahead of the drawing loop, then fitted to the exact rectangle. All
 * positions go through the PagePrinter, so its resolution and column scale must be settled before
 * anything is drawn.
 */
#include "presentation/print/PrintJobs.h"

#include "catalogue/organize/PicturePrefetch.h"
#include "platform/image/ImageFile.h"
#include "platform/table/ClientDataSet.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <cmath>

namespace presentation::print {

using platform::print::PrintError;

namespace {

constexpr double kLineStep = 2000;
constexpr double kThumbLeft = 7600, kThumbSide = 19000;
constexpr double kDescriptionX = 27000, kTextX = 2700;
constexpr double kEntryStep = 20000;

// Starts a page when y has run past the bottom: a new page except for the first, and the header.
void pageBreak(PagePrinter& p, double& y, PrintTab tab, bool& first)
{
    // On a page 108000 high the limit is 99500. The test looks at y before the entry moves it, so
    // an entry beginning at or above the limit is still printed here.
    if (y <= p.PageY - kPageBottomMargin)
        return;
    // BeginDoc has already opened the first page; a NewPage here would leave it blank.
    if (!first)
        p.Printer().NewPage();
    first = false;
    p.PrintPageHeader(tab);
    y = p.PRINT_Y;
}

QRect deviceRect(const PagePrinter& p, double x, double y, double w, double h)
{
    // Both corners are rounded and then subtracted, so the far edge lands exactly where DevX or
    // DevY puts it; the size may differ by one unit between positions.
    const int left = p.DevX(x), top = p.DevY(y);
    return QRect(left, top, p.DevX(x + w) - left, p.DevY(y + h) - top);
}

// The box a picture is decoded into for dest: dest's size at no more than kPictureDpi.
QSize decodeBox(QSize dest, int dpi)
{
    if (dpi <= kPictureDpi)
        return dest;
    // At 600 dpi a dest of 1200 × 600 gives a box of 600 × 300. The minimum of 1 keeps a very thin
    // dest from rounding to an empty box.
    const double f = double(kPictureDpi) / dpi;
    return {std::max(1, int(std::lround(dest.width() * f))),
            std::max(1, int(std::lround(dest.height() * f)))};
}

// A thumbnail file: decoded to cover box, then squeezed into it (the square does not keep the
// picture's proportions).
platform::image::ImageResult decodeThumbnail(const QString& path, QSize box)
{
    platform::image::ImageResult r = platform::image::decodeFileSized(path, [box](QSize upright) {
        // A 4000 × 3000 picture for a 400 × 400 box is decoded at 533 × 400, enough to cover the
        // box; boundedTo prevents decoding above the picture's own size.
        return upright.scaled(box, Qt::KeepAspectRatioByExpanding).boundedTo(upright);
    });
    if (r.ok())
        r.image = scaledForPrint(r.image, box, kPictureDpi);
    return r;
}

// Whether an item's thumbnail comes from the file its Path names.
bool thumbnailFromFile(const QString& path)
{
    // PrintAlbum lists files for decoding ahead by this same test, and albumThumbnail takes them
    // by it, so the two must stay in step.
    return QDir::isAbsolutePath(path) && QFileInfo(path).isFile();
}

// The item's thumbnail, scaled for dest; null when it has none.
QImage albumThumbnail(platform::TClientDataSet& items, QSize dest, int dpi,
                      catalogue::organize::PicturePrefetch& files)
{
    const QString path = items.FieldByName(QStringLiteral("Path")).AsString();
    const QSize box = decodeBox(dest, dpi);
    platform::image::ImageResult r;
    if (QDir::isAbsolutePath(path)) {
        if (!thumbnailFromFile(path))
            return {};
        r = files.take(path);
    } else {
        // Merged items carry bare names; their picture is the one stored in the item.
        const QByteArray stored = items.PeekPicture(
            QStringLiteral("ID"), items.FieldByName(QStringLiteral("ID")).AsVariant(),
            QStringLiteral("Image"));
        if (stored.isEmpty())
            return {};
        r = platform::image::decodeBytes(stored, box);
    }
    // A picture that exists but cannot be decoded stops the whole album, unlike a missing one,
    // which just leaves the entry without a thumbnail.
    if (!r.ok())
        throw PrintError(QStringLiteral("Cannot print the picture of \"%1\": %2")
                             .arg(items.FieldByName(QStringLiteral("Name")).AsString(), r.error)
                             .toStdString());
    return scaledForPrint(r.image, dest, dpi);
}

} // namespace

QStringList splitDescription(const QString& description)
{
    // An empty description still gives one line, so the date's position in PrintAlbum can rely on
    // size() - 1 being at least 0. With 150 characters the lines hold 65 and 85.
    if (description.size() <= kDescriptionLineLength)
        return {description};
    return {description.left(kDescriptionLineLength), description.mid(kDescriptionLineLength)};
}

QRect pictureDeviceRect(const PagePrinter& p, QRect control, QSize paper, bool macFlag)
{
    const int xo = macFlag ? 0 : 250;
    const double pw = paper.width(), ph = paper.height();
    // With paper 400 wide and WkXRes 0.1, a control at x 100 lies at logical 20000 and device
    // 2000, or 2250 with the offset. The paper must not have a zero side, as it is the divisor.
    const int left = int(std::lround(control.x() / pw * kPicturePageX * p.WkXRes)) + xo;
    const int top = int(std::lround(control.y() / ph * kPicturePageY * p.WkYRes));
    const int width = int(std::lround(control.width() / pw * kPicturePageX * p.WkXRes));
    const int height = int(std::lround(control.height() / ph * kPicturePageY * p.WkYRes));
    return QRect(left, top, width, height);
}

QImage scaledForPrint(const QImage& picture, QSize dest, int dpi)
{
    const QSize box = decodeBox(dest, dpi);
    // A picture already within the box is returned as it is; StretchDraw enlarges it to the
    // rectangle when drawing.
    if (picture.isNull() || box.isEmpty() ||
        (picture.width() <= box.width() && picture.height() <= box.height()))
        return picture;
    // Each side is limited on its own: 4000 × 100 for a 400 × 200 box becomes 400 × 100. The
    // proportions on paper come from the destination rectangle, not from this image.
    QImage out = picture.scaled(box.boundedTo(picture.size()), Qt::IgnoreAspectRatio,
                                Qt::SmoothTransformation);
    // Opaque pictures go to the canvas without an alpha channel, so none is looked for again.
    if (!out.hasAlphaChannel())
        out = out.convertToFormat(QImage::Format_RGB32);
    return out;
}

void PrintPicture(PagePrinter& p, const PictureJob& job)
{
    // Both checks come before the guard, so bad input never begins a document.
    if (job.picture.isNull())
        throw PrintError("There is no picture to print.");
    if (job.paper.isEmpty())
        throw PrintError("The preview paper has no size.");
    // Must precede SetResolution, which divides by these; pictureDeviceRect assumes the same
    // logical size.
    p.PageX = kPicturePageX;
    p.PageY = kPicturePageY;
    platform::print::PrintCanvas& c = p.Printer();
    c.SetTitle(job.title);
    DocumentGuard doc(c);
    p.SetResolution();
    const int yo = p.MAC_FLG ? 0 : 350;
    const QRect rect = pictureDeviceRect(p, job.control, job.paper, p.MAC_FLG);
    p.PrintPageHeader(PrintTab::Picture);
    // Relies on the body font that PrintPageHeader leaves set. An empty rectangle skips the
    // picture but not this text.
    p.PrintText(rect.left(), rect.top() + rect.height() + yo, job.description);
    if (!rect.isEmpty()) {
        const QImage picture = scaledForPrint(job.picture, rect.size(), c.Resolution());
        c.StretchDraw(rect, picture, picture.rect());
    }
    doc.Commit();
}

void PrintAlbum(PagePrinter& p, platform::TClientDataSet& items, const QString& album)
{
    items.SetIndexFieldNames(QStringLiteral("MediaList;Name"));
    items.SetFilter(platform::FilterText({{QStringLiteral("RecordType"), QStringLiteral("P")},
                                          {QStringLiteral("MediaList"), album}}));
    items.SetFiltered(true);
    platform::print::PrintCanvas& c = p.Printer();
    c.SetTitle(album);
    DocumentGuard doc(c);
    p.SetResolution();
    // The thumbnail files are decoded ahead on other threads, a few at a time.
    QStringList files, dates;
    // A separate first pass, because the column scale needs the dates of all items before the
    // first header, and the decoding needs its file list before the first take.
    for (items.First(); !items.Eof(); items.Next()) {
        const QString path = items.FieldByName(QStringLiteral("Path")).AsString();
        if (thumbnailFromFile(path))
            files << path;
        dates << items.FieldByName(QStringLiteral("LastUpdated")).AsString();
    }
    p.FitColumns(PrintTab::Album, dates);
    const double s = p.ColumnScale;
    // Taken at y 0; at other heights rounding can change the thumbnail's height by a unit, which
    // the final scaling and StretchDraw absorb.
    const QSize box = decodeBox(deviceRect(p, kThumbLeft * s, 0, kThumbSide * s, kThumbSide).size(),
                                c.Resolution());
    catalogue::organize::PicturePrefetch prefetch(
        files, [box](const QString& path) { return decodeThumbnail(path, box); },
        std::max(2, QThread::idealThreadCount()));
    double y = p.PageY;
    bool first = true;
    for (items.First(); !items.Eof(); items.Next()) {
        pageBreak(p, y, PrintTab::Album, first);
        y += kLineStep;
        const QRect thumb =
            deviceRect(p, kThumbLeft * s, y + kLineStep, kThumbSide * s, kThumbSide);
        // Fetched before y moves on, because only an entry with a picture takes the extra step.
        // Such an entry uses 24000 units and one without 22000, so four with pictures fit a page
        // 108000 high.
        const QImage picture = albumThumbnail(items, thumb.size(), c.Resolution(), prefetch);
        if (!picture.isNull()) {
            y += kLineStep;
            c.StretchDraw(thumb, picture, picture.rect());
        }
        const QStringList lines =
            splitDescription(items.FieldByName(QStringLiteral("Description")).AsString());
        for (int i = 0; i < lines.size(); ++i)
            p.PrintAt(kDescriptionX * s, y + i * kLineStep, lines[i]);
        // Puts the date level with the last description line: one step lower when there are two.
        p.PrintAt(kAlbumDateX * s, y + (lines.size() - 1) * kLineStep,
                  items.FieldByName(QStringLiteral("LastUpdated")).AsString());
        y += kEntryStep;
    }
    doc.Commit();
}

void PrintTextFile(PagePrinter& p, const QStringList& lines, const QString& fileName)
{
    platform::print::PrintCanvas& c = p.Printer();
    c.SetTitle(QStringLiteral("Print - ") + fileName);
    DocumentGuard doc(c);
    p.SetResolution();
    // No dates are passed, so only the heading is measured; the scale moves the headings, while
    // the lines stay at kTextX.
    p.FitColumns(PrintTab::TextFile, {});
    double y = p.PageY;
    bool first = true;
    for (const QString& line : lines) {
        pageBreak(p, y, PrintTab::TextFile, first);
        // The first line is at 9000 and the 47th at 101000, after which y is past 99500 and the
        // next line starts a page.
        y += kLineStep;
        p.PrintAt(kTextX, y, line);
    }
    doc.Commit();
}

} // namespace presentation::print
