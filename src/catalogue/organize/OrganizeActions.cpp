#include "catalogue/organize/OrganizeActions.h"

#include "catalogue/organize/ListFilters.h"
#include "catalogue/organize/Tiles.h"
#include "platform/table/ClientDataSet.h"

#include <initializer_list>

namespace catalogue::organize {

QString deleteItemQuestion(const QString& currFilePath, const QString& currentList, QChar delim)
{
    return QStringLiteral("Do You want to Delete this Photo - ") +
           shownFileName(currFilePath, delim) + QStringLiteral(" From ") + currentList +
           QStringLiteral(" ?");
}

QString deleteAlbumQuestion(const QString& currentList)
{
    return QStringLiteral("Do You want to Delete this Photo Album - ") + currentList +
           QStringLiteral(" ?");
}

DeleteItemOutcome deleteItem(platform::TClientDataSet& items, int id, const QString& question,
                             const Confirm& confirm)
{
    if (!confirm(question))
        return DeleteItemOutcome::Declined;
    if (!items.Locate(QStringLiteral("ID"), id))
        return DeleteItemOutcome::NotFound;
    items.Delete();
    return DeleteItemOutcome::Deleted;
}

DeleteAlbumResult deleteAlbum(platform::TClientDataSet& items, platform::TClientDataSet& headers,
                              const QString& currentList, const QString& currentListType,
                              const Confirm& confirm)
{
    DeleteAlbumResult r;
    items.SetFilter(listFilter(currentList));
    items.SetFiltered(true);
    if (items.RecordCount() > 0)
        return r;
    if (!confirm(deleteAlbumQuestion(currentList))) {
        r.outcome = DeleteAlbumOutcome::Declined;
        return r;
    }
    if (!headers.Locate(QStringLiteral("MediaType;MediaList"),
                        QVariantList{currentListType.left(1), currentList})) {
        r.outcome = DeleteAlbumOutcome::NotFound;
        return r;
    }
    headers.Delete();
    r.outcome = DeleteAlbumOutcome::Deleted;
    headers.First();
    if (headers.RecordCount() > 0) {
        const HeaderRecord first = readHeaderRecord(headers);
        r.nextList = first.MediaList;
        r.nextListType = listTypeWord(first.MediaType);
    } else {
        r.nextList = QStringLiteral("Photo Album 1");
        r.nextListType = QStringLiteral("Photo");
    }
    items.SetFilter(listFilter(r.nextList));
    return r;
}

namespace {

struct Range {
    int low, high, count; // low < v < high
};

std::optional<int> countFor(int v, std::initializer_list<Range> ranges, std::optional<int> above)
{
    std::optional<int> out;
    for (const Range& r : ranges)
        if (v > r.low && v < r.high)
            out = r.count;
    if (above && v > 900)
        out = above;
    return out;
}

} // namespace

std::optional<int> tileList1Columns(int width)
{
    return countFor(
        width,
        {{400, 500, 4}, {500, 600, 4}, {600, 700, 5}, {700, 800, 6}, {800, 900, 7}, {900, 1000, 7}},
        7);
}

std::optional<int> tileList2Columns(int width)
{
    return countFor(
        width,
        {{400, 500, 4}, {500, 600, 5}, {600, 700, 6}, {700, 800, 6}, {800, 900, 7}, {900, 1000, 7}},
        7);
}

std::optional<int> tileListRows(int height)
{
    return countFor(height, {{700, 800, 5}, {800, 900, 6}, {900, 1000, 7}}, std::nullopt);
}

} // namespace catalogue::organize
