/*
 * Turns drawing calls into records stamped with the current page number, so a test can examine a
 * document without a device. BeginDoc opens a document and clears the previous one's records;
 * NewPage, EndDoc and both drawing calls throw PrintError unless one is open, while Abort then
 * does nothing. The records outlive EndDoc and Abort.
 */
#include "platform/print/RecordingCanvas.h"

namespace platform::print {

RecordingCanvas::RecordingCanvas(QSize pageSize, int resolution)
    : pageSize_(pageSize), resolution_(resolution)
{
}

void RecordingCanvas::BeginDoc()
{
    if (printing_)
        throw PrintError("A document is already being printed.");
    printing_ = true;
    begun = true;
    ended = aborted = false;
    pages = 1;
    docTitle = Title();
    texts.clear();
    pictures.clear();
}

void RecordingCanvas::NewPage()
{
    if (!printing_)
        throw PrintError("NewPage without a document.");
    ++pages;
}

void RecordingCanvas::EndDoc()
{
    if (!printing_)
        throw PrintError("EndDoc without a document.");
    printing_ = false;
    ended = true;
}

void RecordingCanvas::Abort()
{
    if (!printing_)
        return;
    printing_ = false;
    aborted = true;
}

// Like a fixed-pitch font at 600 units per inch: 6 units per character and point across,
// 10 per point down (a 10-point line is 100 units, 1/6 inch).
QSize RecordingCanvas::TextExtent(const QString& text) const
{
    // Four characters at 10 points measure 240 by 100 units, whatever resolution_ is.
    return {int(text.size()) * fontSize_ * 6, fontSize_ * 10};
}

void RecordingCanvas::TextRect(const QRect& rect, const QString& text)
{
    if (!printing_)
        throw PrintError("Text drawn without a document.");
    texts.push_back({pages, rect, text, fontSize_});
}

void RecordingCanvas::StretchDraw(const QRect& dest, const QImage& picture, const QRect& source)
{
    if (!printing_)
        throw PrintError("Picture drawn without a document.");
    // Counts the pictures recorded so far: with failAtPicture 3, the call that finds two records
    // throws and adds none. 0 turns this off.
    if (failAtPicture > 0 && int(pictures.size()) + 1 == failAtPicture)
        throw PrintError("The printer stopped.");
    const QPoint c = source.center();
    // A source centred outside the picture records an invalid colour.
    const QColor centre = picture.valid(c) ? picture.pixelColor(c) : QColor();
    pictures.push_back({pages, dest, source, picture.size(), centre});
}

std::vector<RecordedText> RecordingCanvas::textsOn(int page) const
{
    std::vector<RecordedText> out;
    for (const RecordedText& t : texts)
        if (t.page == page)
            out.push_back(t);
    return out;
}

// The pointer leads into texts, so a later TextRect or BeginDoc may invalidate it.
const RecordedText* RecordingCanvas::find(const QString& s) const
{
    for (const RecordedText& t : texts)
        if (t.text == s)
            return &t;
    return nullptr;
}

} // namespace platform::print
