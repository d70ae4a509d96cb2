#pragma once

// A print canvas that keeps what was asked of it, for tests: pages, texts with their font size,
// pictures with their rectangles. Text extents are a fixed function of the font size, so
// positions are exact.

#include "platform/print/PrintCanvas.h"

#include <QColor>
#include <vector>

namespace platform::print {

struct RecordedText {
    int page = 0; // 1-based
    QRect rect;
    QString text;
    int fontSize = 0;
};

struct RecordedPicture {
    int page = 0;
    QRect dest;
    QRect source;
    QSize pictureSize;
    QColor centre; // the picture's colour at its source centre
};

class RecordingCanvas : public PrintCanvas {
public:
    // A4 at 600 units per inch unless told otherwise.
    explicit RecordingCanvas(QSize pageSize = {4960, 7016}, int resolution = 600);

    void BeginDoc() override;
    void NewPage() override;
    void EndDoc() override;
    void Abort() override;
    bool Printing() const override { return printing_; }
    QSize PageSize() const override { return pageSize_; }
    int Resolution() const override { return resolution_; }
    void SetFontSize(int points) override { fontSize_ = points; }
    int FontSize() const override { return fontSize_; }
    // Width: 6 units per character and point; height: 10 units per point.
    QSize TextExtent(const QString& text) const override;
    void TextRect(const QRect& rect, const QString& text) override;
    void StretchDraw(const QRect& dest, const QImage& picture, const QRect& source) override;

    // The outcome of the last document.
    int pages = 0;
    bool begun = false, ended = false, aborted = false;
    QString docTitle;
    std::vector<RecordedText> texts;
    std::vector<RecordedPicture> pictures;
    // Makes the n-th StretchDraw (1-based) throw, to show a failing device.
    int failAtPicture = 0;

    // Texts on one page, in drawing order.
    std::vector<RecordedText> textsOn(int page) const;
    // The first text equal to s, or nullptr.
    const RecordedText* find(const QString& s) const;

private:
    QSize pageSize_;
    int resolution_;
    int fontSize_ = 10;
    bool printing_ = false;
};

} // namespace platform::print
