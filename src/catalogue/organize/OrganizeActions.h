#pragma once

// The Organize tab's Delete and Delete Album as logic (the window only asks and rebuilds), and
// the resize rule of the main window's two tile lists.

#include <QChar>
#include <QString>

#include <functional>
#include <optional>

namespace platform {
class TClientDataSet;
}

namespace catalogue::organize {

using Confirm = std::function<bool(const QString& question)>;

// "Do You want to Delete this Photo - <file name> From <list> ?"
QString deleteItemQuestion(const QString& currFilePath, const QString& currentList, QChar delim);
// "Do You want to Delete this Photo Album - <list> ?"
QString deleteAlbumQuestion(const QString& currentList);

enum class DeleteItemOutcome { Declined, NotFound, Deleted };

// Delete: asks, then deletes the item with ID id among the rows the item table shows. The
// table is written at its next save or close.
DeleteItemOutcome deleteItem(platform::TClientDataSet& items, int id, const QString& question,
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
