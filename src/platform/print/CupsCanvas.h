#pragma once

// A print canvas on the CUPS server's default printer. The document is drawn into a private
// PDF first and handed to the spooler ("lp", no shell) only when EndDoc succeeds, so a failed
// print never sends half a document.

#include "platform/print/PdfCanvas.h"

#include <QTemporaryDir>

#include <memory>

namespace platform::print {

// The default printer's name, empty when none is set up.
QString defaultPrinterName();

class CupsCanvas : public PrintCanvas {
public:
    // Binds to the default printer; throws PrintError when there is none.
    CupsCanvas();

    const QString& PrinterName() const { return printer_; }
    void BeginDoc() override;
    void NewPage() override;
    void EndDoc() override;
    void Abort() override;
    bool Printing() const override;
    QSize PageSize() const override;
    QRect PrintableRect() const override;
    int Resolution() const override;
    void SetFontSize(int points) override;
    int FontSize() const override;
    QSize TextExtent(const QString& text) const override;
    void TextRect(const QRect& rect, const QString& text) override;
    void StretchDraw(const QRect& dest, const QImage& picture, const QRect& source) override;

private:
    QString printer_;
    QTemporaryDir dir_;
    std::unique_ptr<PdfCanvas> pdf_;
};

} // namespace platform::print
