/*
 * Draws a document through Qt into memory, with a small placeholder image wherever a picture
 * belongs, and at the end writes it to the target through a QSaveFile. BeginDoc sets up painter,
 * writer, buffer and picture store together, EndDoc or Abort takes them down, and painter_ being
 * set is what marks a document as open. StretchDraw gives the real picture to PdfPictures, which
 * swaps it in during EndDoc. Setting the font and measuring text work without an open document.
 */
#include "platform/print/PdfCanvas.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace platform::print {

PdfCanvas::PdfCanvas(const QString& path, const QPageSize& page, int resolution,
                     const QMarginsF& unprintable)
    : path_(path), page_(page), resolution_(resolution), unprintable_(unprintable)
{
    SetFontSize(points_);
}

PdfCanvas::~PdfCanvas()
{
    Abort();
}

bool PdfCanvas::Printing() const
{
    return painter_ != nullptr;
}

QSize PdfCanvas::PageSize() const
{
    return page_.sizePixels(resolution_);
}

QRect PdfCanvas::PrintableRect() const
{
    // Points to device pixels, rounded up so that no unprintable sliver counts as printable: 12.5
    // points at 600 dpi are 104.17, hence 105.
    const auto dev = [this](qreal points) { return int(std::ceil(points * resolution_ / 72.0)); };
    return QRect(QPoint(0, 0), PageSize())
        .marginsRemoved(QMargins(dev(unprintable_.left()), dev(unprintable_.top()),
                                 dev(unprintable_.right()), dev(unprintable_.bottom())));
}

void PdfCanvas::BeginDoc()
{
    if (Printing())
        throw PrintError("A document is already being printed.");
    // The parts are built in locals and moved to the members only after the painter has begun: a
    // throw on the way leaves the canvas without an open document.
    auto file = std::make_unique<QSaveFile>(path_);
    if (!file->open(QIODevice::WriteOnly))
        throw PrintError(QStringLiteral("Cannot write the PDF file %1: %2")
                             .arg(path_, file->errorString())
                             .toStdString());
    auto drawn = std::make_unique<QByteArray>();
    auto buffer = std::make_unique<QBuffer>(drawn.get());
    buffer->open(QIODevice::WriteOnly);
    auto pictures = std::make_unique<PdfPictures>();
    auto writer = std::make_unique<QPdfWriter>(buffer.get());
    writer->setResolution(resolution_);
    writer->setPageSize(page_);
    // No margins, so that drawing coordinates start at the corner of the sheet, as PageSize() and
    // PrintableRect() count them.
    writer->setPageMargins(QMarginsF(0, 0, 0, 0));
    writer->setTitle(Title());
    writer->setCreator(QStringLiteral("Quillmere"));
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(writer.get())) {
        file->cancelWriting();
        throw PrintError(QStringLiteral("Cannot start the PDF file %1.").arg(path_).toStdString());
    }
    file_ = std::move(file);
    drawn_ = std::move(drawn);
    buffer_ = std::move(buffer);
    pictures_ = std::move(pictures);
    writer_ = std::move(writer);
    painter_ = std::move(painter);
    painter_->setFont(font_);
}

QPainter& PdfCanvas::painter()
{
    if (!painter_)
        throw PrintError("Nothing is being printed.");
    return *painter_;
}

void PdfCanvas::NewPage()
{
    painter();
    if (!writer_->newPage())
        throw PrintError("Cannot start a new page.");
}

void PdfCanvas::EndDoc()
{
    painter();
    // The painter draws on the writer, the writer fills the buffer and the buffer fills the byte
    // array, so they are taken down in that order before the bytes are used.
    const bool drawn = painter_->end();
    painter_.reset();
    writer_.reset();
    buffer_.reset();
    // Held by locals from here, so that a throw below still frees them and the canvas can begin
    // another document.
    std::unique_ptr<QByteArray> pdf = std::move(drawn_);
    std::unique_ptr<PdfPictures> pictures = std::move(pictures_);
    std::unique_ptr<QSaveFile> file = std::move(file_);
    if (!drawn) {
        file->cancelWriting();
        throw PrintError(
            QStringLiteral("The PDF file %1 could not be drawn.").arg(path_).toStdString());
    }
    try {
        if (pictures->count() == 0)
            file->write(*pdf); // a failed write fails the commit below
        else
            pictures->writeDocument(*pdf, *file);
    } catch (...) {
        file->cancelWriting();
        throw;
    }
    if (!file->commit())
        throw PrintError(QStringLiteral("Cannot write the PDF file %1: %2")
                             .arg(path_, file->errorString())
                             .toStdString());
}

void PdfCanvas::Abort()
{
    if (!painter_)
        return;
    painter_->end();
    painter_.reset();
    writer_.reset();
    buffer_.reset();
    drawn_.reset();
    pictures_.reset();
    file_->cancelWriting();
    file_.reset(); // uncommitted: the temporary file is removed
}

void PdfCanvas::SetFontSize(int points)
{
    // FontSize() returns the points as given, while the font's pixels are rounded: 10 points at
    // 600 dpi give 83.
    points_ = points;
    // A pixel size in device units, so the texts measure the same as they print.
    font_.setPixelSize(std::max(1, int(std::lround(points * resolution_ / 72.0))));
    if (painter_)
        painter_->setFont(font_);
}

QSize PdfCanvas::TextExtent(const QString& text) const
{
    const QFontMetrics m(font_);
    return {m.horizontalAdvance(text), m.height()};
}

void PdfCanvas::TextRect(const QRect& rect, const QString& text)
{
    QPainter& p = painter();
    p.setPen(Qt::black);
    p.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

void PdfCanvas::StretchDraw(const QRect& dest, const QImage& picture, const QRect& source)
{
    QPainter& p = painter();
    const QRect part = source.intersected(picture.rect());
    if (part.isEmpty() || dest.isEmpty())
        return;
    // The number returned is coded in the placeholder's width and height, by which writeDocument
    // finds the image object again; its colour carries nothing. The picture is cropped first, so
    // pixels outside source are not stored.
    const int index =
        pictures_->add(part == picture.rect() ? picture : picture.copy(part), quality_);
    QImage placeholder(placeholderSize(index), QImage::Format_RGB32);
    placeholder.fill(Qt::magenta);
    p.drawImage(QRectF(dest), placeholder);
}

void PdfCanvas::SetPictureQuality(int quality)
{
    quality_ = std::clamp(quality, 1, 100);
}

} // namespace platform::print
