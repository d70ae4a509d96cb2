/*
 * Brings an album's photos into the local catalogue: each is fetched, written to a file and
 * recorded as a row of the item table, and a separate function adds the album's header row. A
 * photo that cannot be fetched or written is noted in the result and the rest go on, while an
 * exception from the table ends the run. Rows are matched by album title, record type and path, so
 * repeating a download with the same names updates rows instead of doubling them.
 */
#include "sharing/cloud/AlbumDownload.h"

#include "catalogue/tables/MediaTables.h"
#include "platform/image/StoredPicture.h"
#include "platform/table/ClientDataSet.h"
#include "sharing/cloud/CloudNames.h"

namespace sharing::cloud {

namespace {

// Lifts a table's filter for as long as it lives.
class Unfiltered {
public:
    explicit Unfiltered(platform::TClientDataSet& t) : t_(t), was_(t.Filtered())
    {
        if (was_)
            t_.SetFiltered(false);
    }
    // Runs on exceptions too, so the filter returns however the download ends. A table that was
    // unfiltered at the start is left so. The table must outlive this object.
    ~Unfiltered()
    {
        if (was_)
            t_.SetFiltered(true);
    }

private:
    platform::TClientDataSet& t_;
    bool was_;
};

// Only fills fields: the caller must already have the row in edit or append state, and must post
// or cancel it. MediaList, RecordType and Path have to match the values searched for in
// downloadAlbumItems, or a repeated download would not find its rows.
void writeItem(platform::TClientDataSet& items, const AlbumDownloadInput& in, const QString& path,
               const QImage& stored)
{
    const QString& title = in.albumTitle;
    const std::pair<const char*, QString> fields[] = {
        {"MediaList", title},
        {"RecordType", QStringLiteral("P")},
        {"Name", title},
        {"Description", title + QStringLiteral(" Description")},
        {"Path", path},
        {"IconPath", path},
        {"Priority", QStringLiteral("07 - Valuable")},
        {"Group", in.group},
        {"Type", QStringLiteral("Photo")},
        {"SearchWord", title},
        {"LastUpdated", catalogue::FlopDate(in.now)},
    };
    for (const auto& [field, value] : fields)
        items.FieldByName(QLatin1String(field)).SetAsString(value);
    items.FieldByName(QStringLiteral("Image")).SetAsImage(stored);
}

} // namespace

AlbumDownloadResult downloadAlbumItems(platform::TClientDataSet& items,
                                       const AlbumDownloadInput& in)
{
    AlbumDownloadResult result;
    QStringList serviceNames;
    for (const AlbumPhoto& p : in.photos)
        serviceNames << p.serviceName;
    // The result is used by position, so names[i] must belong to photo i.
    const QStringList names = albumFileNames(serviceNames);
    // Renames are noted before anything is fetched, so one photo can appear under both renamed and
    // failed.
    for (int i = 0; i < names.size(); ++i)
        if (const QString fault = albumNameFault(serviceNames[i]); !fault.isEmpty())
            result.renamed.emplace_back(names[i], fault);
    // The search below then also covers rows the filter would leave out, which would otherwise be
    // added a second time. The object needs its name: an unnamed temporary would restore the
    // filter at once.
    const Unfiltered lifted(items);
    for (int i = 0; i < static_cast<int>(in.photos.size()); ++i) {
        const platform::cloud::FetchedPicture pic = in.fetch(i);
        if (!pic.ok()) {
            result.failed.emplace_back(names[i], pic.error);
            continue;
        }
        if (in.shown)
            in.shown(i, pic.image);
        // No separator is added, so the folder must already end with one.
        const QString path = in.folder + names[i];
        // The file is written before the row is touched, so a failed write leaves no row pointing
        // to it. The file gets the fetched picture, the row the one reduced for storage.
        if (const auto saved = platform::image::encodeFile(pic.image, path); !saved.ok()) {
            result.failed.emplace_back(names[i], saved.error);
            continue;
        }
        platform::image::ImageResult stored = platform::image::reduceForStorage(pic.image);
        if (items.Locate(QStringLiteral("MediaList;RecordType;Path"),
                         QVariantList{in.albumTitle, QStringLiteral("P"), path}))
            items.Edit();
        else
            items.Append();
        try {
            writeItem(items, in, path, stored.image);
            items.Post();
        } catch (...) {
            // Drops the half-filled row before the exception goes on.
            items.Cancel();
            throw;
        }
        // Saving after each photo keeps the finished ones if a later one throws. With three photos
        // and a failed second, saved ends at 2.
        items.SaveToFile();
        ++result.saved;
    }
    items.SaveToFile();
    return result;
}

bool addAlbumHeader(platform::TClientDataSet& headers, const QString& title, const QDateTime& now)
{
    // An existing header is left untouched, creation date included, and false tells the caller
    // that nothing was added.
    if (headers.Locate(QStringLiteral("MediaType;MediaList"),
                       QVariantList{QStringLiteral("P"), title}))
        return false;
    headers.Append();
    try {
        headers.FieldByName(QStringLiteral("MediaType")).SetAsString(QStringLiteral("P"));
        headers.FieldByName(QStringLiteral("MediaList")).SetAsString(title);
        headers.FieldByName(QStringLiteral("MediaListDesc"))
            .SetAsString(title + QStringLiteral(" Description"));
        headers.FieldByName(QStringLiteral("DateCreated")).SetAsDateTime(now);
        headers.Post();
    } catch (...) {
        headers.Cancel();
        throw;
    }
    headers.SaveToFile();
    return true;
}

} // namespace sharing::cloud
