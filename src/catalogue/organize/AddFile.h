#pragma once

// Turning files on disk into items of a list: the fields of a new item, AddFileToList, and a
// batch driver for many files that names the ones it could not add.

#include "platform/image/ImageFile.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace platform {
class TClientDataSet;
}

namespace catalogue::organize {

// The text fields of a new item, in the item table's field order.
struct NewItem {
    QString MediaList, RecordType, Name, Description, Path, IconPath, Priority, Group, Type,
        SearchWord, SearchWord2, Comments, LastUpdated;
};

// "Photo", "Video", "Music", "Text/Document" by the kind letter; empty for any other.
QString typeWordFor(const QString& letter);

// The fields of the item for path in list currentList of kind word currentListType
// ("Photo", "Texts"...); now gives LastUpdated in the locale's date-time text.
NewItem newItemFor(const QString& path, const QString& currentList, const QString& currentListType,
                   QChar delim, const QDateTime& now);

// Appends the item to the open item table, stores picture in Image for a photo item (the
// caller decoded and reduced it; a null picture leaves Image null), posts and saves the table
// to its file. The new row is the current one. Table failures are thrown as TableError.
void AddFileToList(platform::TClientDataSet& items, const NewItem& item,
                   const QImage& picture = {});

struct BatchAddInput {
    QStringList paths;
    QString currentList, currentListType;
    QChar delim = QLatin1Char('/');
    std::function<QDateTime()> now;
    // Decodes a photo at the size to store; an error result names the file in the outcome.
    std::function<platform::image::ImageResult(const QString& path)> loadPicture;
    // Called after each file (added or not) with the count done; false cancels the rest.
    std::function<bool(int done, int total)> progress;
};

struct BatchAddResult {
    int added = 0;
    std::vector<std::pair<QString, QString>> failed; // path, reason
    bool cancelled = false;
};

// Adds the files one after another, each on disk at once. A picture that cannot be loaded is
// skipped and named; the others are still added. A table failure stops the batch (thrown).
BatchAddResult addFilesToList(platform::TClientDataSet& items, const BatchAddInput& in);

} // namespace catalogue::organize
