#pragma once

// Making a set of HTML thumbnail pages from a list of pictures: the thumbnail folder, the
// thumbnails (made on every core), the pages, and the list of files a zip of them holds.

#include "sharing/distribute/HtmlPages.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace sharing::distribute {

inline constexpr const char* kThumbFolder = "Nelto_ThumbNails";

struct HtmlRun {
    QStringList pictures; // full paths, in list order
    QString firstPage;    // full path of the first page, with its extension
    QSize box;            // thumbnail width and height
    int perRow = 0, perCol = 0;
    PageSettings page;
};

// One file for the zip: where it is and the name it takes inside the archive.
struct ZipEntry {
    QString path;
    QString name;
};

struct HtmlResult {
    int thumbs = 0;            // thumbnails made
    int pages = 0;             // pages written
    QStringList pageFiles;     // in page order
    QStringList thumbFiles;    // per picture; empty where no thumbnail was made
    std::vector<ZipEntry> zip; // per page: thumbnail and picture of each, then the page
};

// The folder of the first page and its thumbnail folder: an existing folder gets the thumbnail
// folder when it is missing and loses the regular files in it; a missing one is made (its
// parent must exist). Throws platform::Error.
QString prepareThumbFolder(const QString& pagesFolder);

// Makes the thumbnail of picture at size thumbSize(box, upright size, keepAspect) in the format
// its extension names. Returns the reason when it could not.
QString MakeHTMLThumb(const QString& picture, const QString& thumb, QSize box, bool keepAspect);

// The whole run. Throws platform::Error on the first failure that stops it (folder, page);
// files written before it stay. A picture that cannot be read gets no thumbnail and no cell.
HtmlResult buildPages(const HtmlRun& run);

// Writes the zip of a run's files, deflated, each under its name (thumbnails in their folder),
// replacing the file at zipPath only once complete. Throws platform::Error.
void zipPages(const QString& zipPath, const std::vector<ZipEntry>& entries);

} // namespace sharing::distribute
