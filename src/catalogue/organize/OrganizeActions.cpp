/*
 * Carries out the deletion of items and albums, and picks tile counts from a list's size. Both
 * deletions check first, then ask through the confirm callback, and change a table only after it
 * returns true. Items are read into ChosenItem copies before the question, so the question and the
 * result do not depend on rows that are later deleted. An album can go only when no item belongs
 * to it, and its deletion also settles which list comes next.
 */
#include "catalogue/organize/OrganizeActions.h"

#include "catalogue/organize/ListFilters.h"
#include "catalogue/organize/Tiles.h"
#include "platform/table/ClientDataSet.h"
#include "platform/table/RowById.h"

#include <QStringList>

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

std::vector<ChosenItem> chosenItems(platform::TClientDataSet& items, const QList<int>& ids)
{
    std::vector<ChosenItem> chosen;
    for (const int id : ids)
        platform::withRowById(items, QStringLiteral("ID"), id, [&](platform::TClientDataSet& t) {
            chosen.push_back({id, t.FieldByName(QStringLiteral("Path")).AsString(),
                              t.FieldByName(QStringLiteral("MediaList")).AsString()});
        });
    return chosen;
}

QString deleteItemsQuestion(const std::vector<ChosenItem>& chosen, QChar delim)
{
    // A single item gets the shorter wording. The list must not be empty; deleteItems returns
    // before asking when nothing was found.
    if (chosen.size() == 1)
        return deleteItemQuestion(chosen.front().path, chosen.front().list, delim);
    QStringList names, lists;
    for (const ChosenItem& c : chosen) {
        // Only the names are capped; the lists are gathered from all chosen items, each named
        // once. Twelve items give ten names and " and 2 more".
        if (names.size() < kNamedItems)
            names << shownFileName(c.path, delim);
        if (!lists.contains(c.list))
            lists << c.list;
    }
    QString named = names.join(QStringLiteral(", "));
    if (chosen.size() > size_t(kNamedItems))
        named += QStringLiteral(" and %1 more").arg(chosen.size() - size_t(kNamedItems));
    // The names and lists go in through one arg call, so a "%3" inside a file name is kept as text
    // and not taken for a placeholder.
    return QStringLiteral("Do You want to Delete these %1 Photos - %2 From %3 ?")
        .arg(chosen.size())
        .arg(named, lists.join(QStringLiteral(", ")));
}

DeleteItemsResult deleteItems(platform::TClientDataSet& items, const QList<int>& ids, QChar delim,
                              const Confirm& confirm)
{
    DeleteItemsResult r;
    const std::vector<ChosenItem> chosen = chosenItems(items, ids);
    if (chosen.empty())
        return r;
    if (!confirm(deleteItemsQuestion(chosen, delim))) {
        r.outcome = DeleteItemOutcome::Declined;
        return r;
    }
    // Rows are found again by ID, because each deletion can shift the positions of the others.
    for (const ChosenItem& c : chosen)
        platform::withRowById(items, QStringLiteral("ID"), c.id,
                              [](platform::TClientDataSet& t) { t.Delete(); });
    r.outcome = DeleteItemOutcome::Deleted;
    // Taken from the copy, as the row itself is gone by now.
    r.list = chosen.front().list;
    return r;
}

DeleteAlbumResult deleteAlbum(platform::TClientDataSet& items, platform::TClientDataSet& headers,
                              const QString& currentList, const QString& currentListType,
                              const Confirm& confirm)
{
    DeleteAlbumResult r;
    // This filter stays on the item table when the function returns early, so the table then still
    // shows currentList.
    items.SetFilter(listFilter(currentList));
    items.SetFiltered(true);
    if (items.RecordCount() > 0)
        return r;
    if (!confirm(deleteAlbumQuestion(currentList))) {
        r.outcome = DeleteAlbumOutcome::Declined;
        return r;
    }
    // Both fields must match, since lists of different kinds could share a name. A kind word of
    // "Photo" is looked up as "P".
    if (!headers.Locate(QStringLiteral("MediaType;MediaList"),
                        QVariantList{currentListType.left(1), currentList})) {
        r.outcome = DeleteAlbumOutcome::NotFound;
        return r;
    }
    headers.Delete();
    r.outcome = DeleteAlbumOutcome::Deleted;
    // The next list is the first one in the header table's current order, not the neighbour of the
    // deleted header.
    headers.First();
    if (headers.RecordCount() > 0) {
        const HeaderRecord first = readHeaderRecord(headers);
        r.nextList = first.MediaList;
        r.nextListType = listTypeWord(first.MediaType);
    } else {
        // Only the name and kind are returned here; no header record is created for them.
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
    // Both bounds are exclusive, so a size of exactly 500 matches no range and the caller keeps
    // its present count.
    for (const Range& r : ranges)
        if (v > r.low && v < r.high)
            out = r.count;
    // Covers sizes past the last range: a width of 1000 or 1400 gets 7 columns, while exactly 900
    // still gets no value.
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
    // Differs from tileList1Columns between 500 and 700: a width of 550 gives 5 here against 4
    // there, and 650 gives 6 against 5.
    return countFor(
        width,
        {{400, 500, 4}, {500, 600, 5}, {600, 700, 6}, {700, 800, 6}, {800, 900, 7}, {900, 1000, 7}},
        7);
}

std::optional<int> tileListRows(int height)
{
    // With no count for larger sizes, a height of 1000 or more leaves the rows unchanged, as does
    // 700 or less.
    return countFor(height, {{700, 800, 5}, {800, 900, 6}, {900, 1000, 7}}, std::nullopt);
}

} // namespace catalogue::organize
