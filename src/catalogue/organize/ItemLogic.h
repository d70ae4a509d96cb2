#pragma once

// The item details window's rules: which kind it shows, its priority list and new-record
// defaults, opening its own item table at the current item, and the file choosers' writes.

#include "catalogue/files/FileKinds.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {
class TClientDataSet;
}

namespace catalogue::organize {

// WKFROM from the current file's kind flags, tested image, video, music, text, a later match
// overriding an earlier one; previous when none is set.
QString chooseItemKind(const KindFlags& flags, const QString& previous);

// CMBPRIORITY's entries in order; new items get index kNewItemPriority.
const QStringList& priorityList();
inline constexpr int kNewItemPriority = 5;

// The group a new item gets: the chosen entry, else the first, else none.
QString newItemGroup(const QStringList& groups, int chosenIndex);
// ClientDataSet1NewRecord: writes Priority and, when not empty, Group.
void writeNewItemDefaults(platform::TClientDataSet& t, const QString& group);
// ClientDataSet1BeforePost: LastUpdated := the date stamp of now.
void stampItem(platform::TClientDataSet& t, const QDateTime& now);

enum class ItemTablePosition { Appended, AtItem, AtFirst };

// OpenItemTable: (re)opens the window's table on mediaDPath (created empty when missing),
// orders it by "RecordType;Path", filters it to kind wkfrom, then appends a new item when
// none is shown or moves to the item (wkfrom, statusPath).
ItemTablePosition OpenItemTable(platform::TClientDataSet& t, const QString& mediaDPath,
                                const QString& wkfrom, const QString& statusPath);

// Moves to the first item with RecordType wkfrom and Path path; false leaves the cursor.
bool locateItem(platform::TClientDataSet& t, const QString& wkfrom, const QString& path);

// The file to show as the current item's picture: its Path when set, existing, and a photo.
std::optional<QString> itemPictureFile(platform::TClientDataSet& t);

// The file chooser's write: Path := path, and for a photo item Image := picture (already
// reduced by the caller; a null picture keeps the stored one).
void setItemFile(platform::TClientDataSet& t, const QString& path, const QImage& picture);
// The icon chooser's write: IconPath := path.
void setItemIcon(platform::TClientDataSet& t, const QString& path);

} // namespace catalogue::organize
