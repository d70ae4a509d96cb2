#pragma once

// A printer without a dialog: one document at a time, pages in device units, text and
// pictures placed by device rectangles. Back ends: the default CUPS printer, a PDF file and a
// recorder for tests.

#include "platform/os/Error.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

namespace platform::print {

// Every failure of a print: no printer, a page that cannot be drawn, a job the spooler refused.
class PrintError : public Error {
public:
    using Error::Error;
};

class PrintCanvas {
public:
    virtual ~PrintCanvas() = default;

    // The document's name, as the spooler and the PDF show it; set before BeginDoc.
    const QString& Title() const { return title_; }
    void SetTitle(const QString& title) { title_ = title; }

    // Starts a document on its first page. Throws PrintError when the device cannot start.
    virtual void BeginDoc() = 0;
    // Ends the current page and starts the next one.
    virtual void NewPage() = 0;
    // Finishes the document and hands it on whole (to the printer, or renamed over the PDF).
    // Throws PrintError when it cannot; then nothing has been handed on.
    virtual void EndDoc() = 0;
    // Drops the document begun: nothing of it reaches the printer or the PDF's place. Never
    // throws; does nothing without a document.
    virtual void Abort() = 0;
    virtual bool Printing() const = 0;

    // Page size in device units, and device units per inch.
    virtual QSize PageSize() const = 0;
    // The part of the page the device puts ink on, in device units: the whole page unless the
    // device has margins it cannot print.
    virtual QRect PrintableRect() const { return QRect(QPoint(0, 0), PageSize()); }
    virtual int Resolution() const = 0;

    // Font size in points for the texts that follow.
    virtual void SetFontSize(int points) = 0;
    virtual int FontSize() const = 0;
    // Size of text at the current font, in device units.
    virtual QSize TextExtent(const QString& text) const = 0;
    // Draws text in solid black from rect's top-left, clipped to rect, unwrapped.
    virtual void TextRect(const QRect& rect, const QString& text) = 0;
    // Draws the source part of picture stretched into dest.
    virtual void StretchDraw(const QRect& dest, const QImage& picture, const QRect& source) = 0;

private:
    QString title_;
};

} // namespace platform::print
