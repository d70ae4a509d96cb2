#pragma once

// The Organize tab's Delete and Delete Album as logic (the window only asks and rebuilds), and
// the resize rule of the main window's two tile lists.

#include <QChar>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace platform {
class TClientDataSet;
}

namespace catalogue::organize {

using Confirm = std::function<bool(const QString& question)>;

// "Do You want to Delete this Photo - <file name> From <list> ?"
QString deleteItemQuestion(const QString& currFilePath, const QString& currentList, QChar delim);
// "Do You want to Delete this Photo Album - <list> ?"
QString deleteAlbumQuestion(const QString& currentList);

// An item chosen for deletion, as the item table holds it.
struct ChosenItem {
    int id = 0;
    QString path, list;
};

// The items with these IDs, found whatever filter the item table has (it stays, with the
// cursor); an ID without a row is left out.
std::vector<ChosenItem> chosenItems(platform::TClientDataSet& items, const QList<int>& ids);

// The question of deleteItemQuestion for one item; for several, "Do You want to Delete these
// <n> Photos - <file names> From <lists> ?", naming the first kNamedItems and counting the rest.
QString deleteItemsQuestion(const std::vector<ChosenItem>& chosen, QChar delim);
inline constexpr int kNamedItems = 10;

enum class DeleteItemOutcome { NotFound, Declined, Deleted };

struct DeleteItemsResult {
    DeleteItemOutcome outcome = DeleteItemOutcome::NotFound;
    QString list; // after Deleted: the list of the first item deleted
};

// Delete: asks about the items with these IDs, then deletes them from the item table whatever
// its filter; its filter and cursor stay as they were. No question when none of the IDs has a
// row. The table is written at its next save or close.
DeleteItemsResult deleteItems(platform::TClientDataSet& items, const QList<int>& ids, QChar delim,
                              const Confirm& confirm);

enum class DeleteAlbumOutcome { HasItems, Declined, NotFound, Deleted };

struct DeleteAlbumResult {
    DeleteAlbumOutcome outcome = DeleteAlbumOutcome::HasItems;
    // After Deleted: the list to make current (the first remaining header, else the start
    // list "Photo Album 1" of kind "Photo"); the item table is filtered to it.
    QString nextList, nextListType;
};

// Delete Album: filters the item table to currentList; when it shows no item, asks, then
// deletes the header with MediaType = first letter of currentListType and MediaList =
// currentList. The header table is written at its next save or close.
DeleteAlbumResult deleteAlbum(platform::TClientDataSet& items, platform::TClientDataSet& headers,
                              const QString& currentList, const QString& currentListType,
                              const Confirm& confirm);

// Tile counts by a tile list's width or height; empty leaves the count as it is (outside every
// range or exactly on a bound).
std::optional<int> tileList1Columns(int width);
std::optional<int> tileList2Columns(int width);
std::optional<int> tileListRows(int height);

} // namespace catalogue::organize
