/*
 * Builds the field values of a list item from a file path and writes them as a row of the item
 * table. addFilesToList takes each path through newItemFor, then the picture loader for photos,
 * then AddFileToList. That last step saves the table for each item, so a batch that is cancelled
 * or stopped by a throw keeps the items saved before it.
 */
#include "catalogue/organize/AddFile.h"

#include "catalogue/organize/ListFilters.h"
#include "catalogue/tables/MediaTables.h"
#include "platform/table/ClientDataSet.h"

namespace catalogue::organize {

QString typeWordFor(const QString& letter)
{
    if (letter == QLatin1String("P"))
        return QStringLiteral("Photo");
    if (letter == QLatin1String("V"))
        return QStringLiteral("Video");
    if (letter == QLatin1String("M"))
        return QStringLiteral("Music");
    if (letter == QLatin1String("T"))
        return QStringLiteral("Text/Document");
    return {};
}

NewItem newItemFor(const QString& path, const QString& currentList, const QString& currentListType,
                   QChar delim, const QDateTime& now)
{
    const QString name = addedFileName(path, delim);
    // Only the first letter of the kind word counts: "Texts" gives "T" and so the type
    // "Text/Document". An empty word leaves both RecordType and Type empty.
    const QString letter = currentListType.left(1);
    NewItem n;
    n.MediaList = currentList;
    n.RecordType = letter;
    n.Name = name;
    n.Description = name + QStringLiteral(" Description");
    n.Path = path;
    n.IconPath = path;
    n.Priority = QStringLiteral("07 - Valuable");
    n.Group = QStringLiteral("Family");
    n.Type = typeWordFor(letter);
    n.SearchWord = name;
    n.SearchWord2 = name;
    n.Comments = name + QStringLiteral(" Comments");
    n.LastUpdated = localeDateTime(now);
    return n;
}

void AddFileToList(platform::TClientDataSet& items, const NewItem& item, const QImage& picture)
{
    items.Append();
    try {
        // The pairs point into item and copy no text, so they hold only as long as item does.
        const std::pair<const char*, const QString*> fields[] = {
            {"MediaList", &item.MediaList},
            {"RecordType", &item.RecordType},
            {"Name", &item.Name},
            {"Description", &item.Description},
            {"Path", &item.Path},
            {"IconPath", &item.IconPath},
            {"Priority", &item.Priority},
            {"Group", &item.Group},
            {"Type", &item.Type},
            {"SearchWord", &item.SearchWord},
            {"SearchWord2", &item.SearchWord2},
            {"Comments", &item.Comments},
        };
        for (const auto& [field, value] : fields)
            items.FieldByName(QLatin1String(field)).SetAsString(*value);
        if (item.RecordType == QLatin1String("P") && !picture.isNull())
            items.FieldByName(QStringLiteral("Image")).SetAsImage(picture);
        items.FieldByName(QStringLiteral("LastUpdated")).SetAsString(item.LastUpdated);
        items.Post();
    } catch (...) {
        // A throw while the fields are set or the row is posted drops the half-filled row, so the
        // table is not left in the middle of an append; the caller still gets the error.
        items.Cancel();
        throw;
    }
    // Outside the try, because the row is posted by now and there is no pending append to cancel.
    items.SaveToFile();
}

BatchAddResult addFilesToList(platform::TClientDataSet& items, const BatchAddInput& in)
{
    BatchAddResult result;
    const int total = static_cast<int>(in.paths.size());
    for (int i = 0; i < total; ++i) {
        const QString& path = in.paths[i];
        const NewItem item = newItemFor(path, in.currentList, in.currentListType, in.delim,
                                        in.now ? in.now() : QDateTime::currentDateTime());
        QImage picture;
        bool ok = true;
        // Without a loader a photo is still added, with no picture; only a loader's error keeps a
        // file out.
        if (item.RecordType == QLatin1String("P") && in.loadPicture) {
            platform::image::ImageResult loaded = in.loadPicture(path);
            if (loaded.ok()) {
                picture = std::move(loaded.image);
            } else {
                result.failed.emplace_back(path, loaded.error);
                ok = false;
            }
        }
        if (ok) {
            AddFileToList(items, item, picture);
            ++result.added;
        }
        // A false after the last file cancels nothing: of 3 files, false after the second sets
        // cancelled and leaves out the third, but false after the third does not.
        if (in.progress && !in.progress(i + 1, total) && i + 1 < total) {
            result.cancelled = true;
            break;
        }
    }
    return result;
}

} // namespace catalogue::organize
