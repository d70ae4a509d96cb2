#pragma once

// HTML thumbnail pages: how many thumbnails a page holds, how pages are named, thumbnail sizes,
// colour texts, and the text of one page. No widgets and no files here except the page writer
// (WriteHTMLPage).

#include <QRgb>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace sharing::distribute {

// Thumbnails per table row for a thumbnail width (50..600), table rows per page for a height
// (50..750); nullopt outside the table, where the caller keeps the count it had.
std::optional<int> picsPerRow(int width);
std::optional<int> picsPerCol(int height);

// Pages needed for total pictures at perPage a page, at least 1. perPage of 0 or less throws
// platform::Error.
int CalcHTMLPages(int total, int perPage);

// What goes between the base name and a page's number: "" for 1-9 pages, "0" for 10-99, "00"
// for 100-999, "000" beyond (a fixed prefix, not a fill to a width).
QString pagePad(int pages);

// The file of page (1-based) among pages: stem + ext for page 1, else stem + pad + page + ext.
// stem is the folder, the delimiter and the base name, trimmed of blanks.
QString pagePath(const QString& stem, const QString& ext, int page, int pages);

// A picture's thumbnail size in box; with keepAspect the longer side fills the box and the
// other follows the picture's ratio, rounded half to even; otherwise box itself.
QSize thumbSize(QSize box, QSize picture, bool keepAspect);

// Named colours offered by the colour boxes, first letter upper case ("White", "Aliceblue").
const QStringList& colourNames();
// The colour's name when it has one, else "#RRGGBB" (alpha dropped: browsers misread eight
// digits).
QString AlphaColorToText(QRgb argb);

// Text and attribute escaping for HTML (&, <, >, ", ').
QString htmlEscape(const QString& text);

// The names each picture takes in the thumbnail folder and in a zip: its file name, or for a
// later picture of the same name (case-insensitive) the name with " (2)", " (3)"... before the
// extension, so no two pictures share a thumbnail or a zip entry.
QStringList distinctNames(const QStringList& paths);

// What the pages show.
struct PageSettings {
    QString title;
    QString textColour, backColour; // colour texts
    bool local = true;              // link to full paths (file URLs), else bare names
    bool keepAspect = true;
    int perRow = 5;
    QString thumbFolderName = QStringLiteral("Nelto_ThumbNails");
};

// One batch-list entry: its full path and, when its thumbnail was made, its distinct name.
struct PagePicture {
    QString path;
    QString name; // empty: no thumbnail, no cell
};

// One page: its number, the pages in all, the pictures it shows (indices into the list) and the
// pages its Previous and Next links go to.
struct PageLinks {
    int page = 1, pages = 1;
    int first = 0, last = -1;
    QString previous, next; // full paths of those pages
};

// The text of one page, line by line with "\n" ends.
QString pageText(const PageSettings& settings, const std::vector<PagePicture>& pictures,
                 const PageLinks& links);

// Writes pageText as the file page (replaced whole, never half written). Throws platform::Error.
void WriteHTMLPage(const QString& page, const PageSettings& settings,
                   const std::vector<PagePicture>& pictures, const PageLinks& links);

} // namespace sharing::distribute
