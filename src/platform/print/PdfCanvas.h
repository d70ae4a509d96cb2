#pragma once

// A print canvas that writes a PDF file. The file appears only when EndDoc succeeds; an aborted
// or failed document leaves whatever was at its place before. Texts and lines are Qt's; pictures
// go in as JPEG at the canvas's picture quality (PdfPictures).

#include "platform/print/PdfPictures.h"
#include "platform/print/PrintCanvas.h"

#include <QFont>
#include <QMarginsF>
#include <QPageSize>

#include <memory>

class QBuffer;
class QPainter;
class QPdfWriter;
class QSaveFile;

namespace platform::print {

class PdfCanvas : public PrintCanvas {
public:
    // unprintable: the margins, in points, that the printer this document is for cannot print
    // on; the PDF itself keeps the whole page.
    PdfCanvas(const QString& path, const QPageSize& page = QPageSize(QPageSize::A4),
              int resolution = 600, const QMarginsF& unprintable = {});
    ~PdfCanvas() override; // aborts a document still open

    void BeginDoc() override;
    void NewPage() override;
    void EndDoc() override;
    void Abort() override;
    bool Printing() const override;
    QSize PageSize() const override;
    QRect PrintableRect() const override;
    int Resolution() const override { return resolution_; }
    void SetFontSize(int points) override;
    int FontSize() const override { return points_; }
    QSize TextExtent(const QString& text) const override;
    void TextRect(const QRect& rect, const QString& text) override;
    void StretchDraw(const QRect& dest, const QImage& picture, const QRect& source) override;

    // JPEG quality (1 to 100) of the pictures drawn from now on.
    void SetPictureQuality(int quality);
    int PictureQuality() const { return quality_; }

private:
    QPainter& painter();
    QString path_;
    QPageSize page_;
    int resolution_;
    QMarginsF unprintable_;
    int points_ = 10;
    int quality_ = kDefaultPictureQuality;
    QFont font_;
    std::unique_ptr<QSaveFile> file_;
    std::unique_ptr<QByteArray> drawn_; // Qt's document, pictures still placeholders
    std::unique_ptr<QBuffer> buffer_;
    std::unique_ptr<PdfPictures> pictures_;
    std::unique_ptr<QPdfWriter> writer_;
    std::unique_ptr<QPainter> painter_;
};

} // namespace platform::print
