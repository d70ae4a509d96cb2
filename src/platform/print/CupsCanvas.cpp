/*
 * Prints by way of a PdfCanvas: the constructor picks the printer, its page size and its
 * unreachable edges, drawing and measuring calls are passed on, and EndDoc closes the PDF and
 * gives it to lp. The inner canvas holds the document state, so Printing() and the rule that
 * BeginDoc comes first are its own. Every document goes through job.pdf in the temporary folder,
 * which lives as long as this object.
 */
#include "platform/print/CupsCanvas.h"

#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>

namespace platform::print {

namespace {
constexpr int kResolution = 600;
constexpr int kSpoolTimeoutMs = 60000;
} // namespace

QString defaultPrinterName()
{
    return QPrinterInfo::defaultPrinterName();
}

CupsCanvas::CupsCanvas() : printer_(defaultPrinterName())
{
    if (printer_.isEmpty())
        throw PrintError("No printer is set up. Add a printer in the system's printer settings, "
                         "then print again.");
    if (!dir_.isValid())
        throw PrintError("Cannot make a temporary folder for the print job.");
    const QPrinterInfo info = QPrinterInfo::printerInfo(printer_);
    QPageSize page = info.defaultPageSize();
    if (!page.isValid())
        page = QPageSize(QPageSize::A4);
    // The edges the printer cannot reach, as its driver describes them.
    QPrinter device(info, QPrinter::HighResolution);
    // The page goes in before the layout is read, because minimum margins belong to a page size;
    // they are then taken in points, as PdfCanvas expects.
    device.setPageSize(page);
    QPageLayout layout = device.pageLayout();
    layout.setUnits(QPageLayout::Point);
    pdf_ = std::make_unique<PdfCanvas>(dir_.filePath(QStringLiteral("job.pdf")), page, kResolution,
                                       layout.minimumMargins());
}

void CupsCanvas::BeginDoc()
{
    // The inner canvas has a title of its own and reads it in BeginDoc, so it is copied over
    // first.
    pdf_->SetTitle(Title());
    pdf_->BeginDoc();
}

void CupsCanvas::NewPage()
{
    pdf_->NewPage();
}

void CupsCanvas::EndDoc()
{
    // Commits job.pdf or throws, so lp never starts on a failed document.
    pdf_->EndDoc();
    const QString file = dir_.filePath(QStringLiteral("job.pdf"));
    QProcess lp;
    // The exception below quotes what lp said, so its output and error streams are read as one.
    lp.setProcessChannelMode(QProcess::MergedChannels);
    const QString title = Title().isEmpty() ? QStringLiteral("Quillmere") : Title();
    lp.start(QStringLiteral("lp"), {QStringLiteral("-d"), printer_, QStringLiteral("-t"), title,
                                    QStringLiteral("--"), file});
    if (!lp.waitForStarted())
        throw PrintError("The print spooler (lp) could not be started.");
    // A job not handed over within 60 seconds counts as refused; the exit code is looked at only
    // once lp has ended.
    if (!lp.waitForFinished(kSpoolTimeoutMs) || lp.exitStatus() != QProcess::NormalExit ||
        lp.exitCode() != 0) {
        const QString said = QString::fromLocal8Bit(lp.readAll()).trimmed();
        lp.kill();
        throw PrintError(QStringLiteral("The printer %1 did not take the job. %2")
                             .arg(printer_, said)
                             .toStdString());
    }
    QFile::remove(file);
}

void CupsCanvas::Abort()
{
    pdf_->Abort();
}

bool CupsCanvas::Printing() const
{
    return pdf_->Printing();
}

QSize CupsCanvas::PageSize() const
{
    return pdf_->PageSize();
}

QRect CupsCanvas::PrintableRect() const
{
    return pdf_->PrintableRect();
}

int CupsCanvas::Resolution() const
{
    return pdf_->Resolution();
}

void CupsCanvas::SetFontSize(int points)
{
    pdf_->SetFontSize(points);
}

int CupsCanvas::FontSize() const
{
    return pdf_->FontSize();
}

QSize CupsCanvas::TextExtent(const QString& text) const
{
    return pdf_->TextExtent(text);
}

void CupsCanvas::TextRect(const QRect& rect, const QString& text)
{
    pdf_->TextRect(rect, text);
}

void CupsCanvas::StretchDraw(const QRect& dest, const QImage& picture, const QRect& source)
{
    pdf_->StretchDraw(dest, picture, source);
}

} // namespace platform::print
