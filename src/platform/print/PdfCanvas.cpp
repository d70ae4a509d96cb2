#include "platform/print/PdfCanvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <cmath>

namespace platform::print {

PdfCanvas::PdfCanvas(const QString& path, const QPageSize& page, int resolution)
    : path_(path), page_(page), resolution_(resolution)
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

void PdfCanvas::BeginDoc()
{
    if (Printing())
        throw PrintError("A document is already being printed.");
    auto file = std::make_unique<QSaveFile>(path_);
    if (!file->open(QIODevice::WriteOnly))
        throw PrintError(QStringLiteral("Cannot write the PDF file %1: %2")
                             .arg(path_, file->errorString())
                             .toStdString());
    auto writer = std::make_unique<QPdfWriter>(file.get());
    writer->setResolution(resolution_);
    writer->setPageSize(page_);
    writer->setPageMargins(QMarginsF(0, 0, 0, 0));
    writer->setTitle(Title());
    writer->setCreator(QStringLiteral("Quillmere"));
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(writer.get())) {
        file->cancelWriting();
        throw PrintError(QStringLiteral("Cannot start the PDF file %1.").arg(path_).toStdString());
    }
    file_ = std::move(file);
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
    const bool drawn = painter_->end();
    painter_.reset();
    writer_.reset();
    std::unique_ptr<QSaveFile> file = std::move(file_);
    if (!drawn) {
        file->cancelWriting();
        throw PrintError(
            QStringLiteral("The PDF file %1 could not be drawn.").arg(path_).toStdString());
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
    file_->cancelWriting();
    file_.reset(); // uncommitted: the temporary file is removed
}

void PdfCanvas::SetFontSize(int points)
{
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
    painter().drawImage(QRectF(dest), picture, QRectF(source));
}

} // namespace platform::print
