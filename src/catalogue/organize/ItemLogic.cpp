/*
 * Prepares the item table for one media kind and writes the fields of its current item.
 * OpenItemTable opens or creates the file, limits the view to that kind and places the cursor, and
 * the remaining table functions work on whatever record is current. The writers leave the record
 * pending, so posting it is up to the caller.
 */
#include "catalogue/organize/ItemLogic.h"

#include "catalogue/organize/ListFilters.h"
#include "catalogue/tables/MediaTables.h"
#include "platform/table/ClientDataSet.h"

#include <QFileInfo>

namespace catalogue::organize {

QString chooseItemKind(const KindFlags& flags, const QString& previous)
{
    QString kind = previous;
    // The tests are separate ifs, not a chain, so the last match wins: with the image and music
    // flags both set the result is "M".
    if (flags.IMAGEFILE_FLG)
        kind = QStringLiteral("P");
    if (flags.VIDEOFILE_FLG)
        kind = QStringLiteral("V");
    if (flags.MUSICFILE_FLG)
        kind = QStringLiteral("M");
    if (flags.TEXTFILE_FLG)
        kind = QStringLiteral("T");
    return kind;
}

const QStringList& priorityList()
{
    // These texts are themselves what the Priority field stores, so changing the spelling or
    // spacing of an entry would no longer match items already saved.
    static const QStringList list = {"01 - Marked Delete",   "02 - Lowest Priority",
                                     "03 - Low Priority",    "04 - Will Keep",
                                     "05 - Medium Priority", "06-  Better than Average",
                                     "07 - Valuable",        "08 - Very Valuable",
                                     "09 - Important",       "10 - Very Important"};
    return list;
}

QString newItemGroup(const QStringList& groups, int chosenIndex)
{
    if (chosenIndex >= 0 && chosenIndex < groups.size())
        return groups[chosenIndex];
    // Reached for an index of -1 or past the end; value(0) yields an empty string when there are
    // no groups, and writeNewItemDefaults then leaves Group alone.
    return groups.value(0);
}

void writeNewItemDefaults(platform::TClientDataSet& t, const QString& group)
{
    if (!group.isEmpty())
        t.FieldByName(QStringLiteral("Group")).SetAsString(group);
    // Index 5 counts from zero, so a new item gets "06-  Better than Average".
    t.FieldByName(QStringLiteral("Priority")).SetAsString(priorityList()[kNewItemPriority]);
}

void stampItem(platform::TClientDataSet& t, const QDateTime& now)
{
    t.FieldByName(QStringLiteral("LastUpdated")).SetAsString(FlopDate(now));
}

bool locateItem(platform::TClientDataSet& t, const QString& wkfrom, const QString& path)
{
    return t.Locate(QStringLiteral("RecordType;Path"), QVariantList{wkfrom, path});
}

ItemTablePosition OpenItemTable(platform::TClientDataSet& t, const QString& mediaDPath,
                                const QString& wkfrom, const QString& statusPath)
{
    t.Close();
    defineMediaItemTable(t);
    t.SetFileName(mediaDPath);
    if (QFileInfo::exists(mediaDPath))
        t.Open();
    else
        t.CreateDataSet();
    t.SetIndexFieldNames(QStringLiteral("RecordType;Path"));
    t.SetFilter(kindFilter(wkfrom));
    t.SetFiltered(true);
    // Counted with the filter on, so a file that holds only items of other kinds also leads to an
    // appended item.
    if (t.RecordCount() == 0) {
        t.Append();
        return ItemTablePosition::Appended;
    }
    // A failed locate leaves the cursor where it is, so moving to the first row beforehand is what
    // makes AtFirst true.
    t.First();
    return locateItem(t, wkfrom, statusPath) ? ItemTablePosition::AtItem
                                             : ItemTablePosition::AtFirst;
}

std::optional<QString> itemPictureFile(platform::TClientDataSet& t)
{
    const platform::TField& path = t.FieldByName(QStringLiteral("Path"));
    if (path.IsNull() || t.FieldByName(QStringLiteral("RecordType")).AsString() != "P")
        return std::nullopt;
    const QFileInfo info(path.AsString());
    // isFile also turns down a path that names a folder.
    if (!info.isFile())
        return std::nullopt;
    return path.AsString();
}

void setItemFile(platform::TClientDataSet& t, const QString& path, const QImage& picture)
{
    // The record must be in edit state before its fields are written.
    t.Edit();
    t.FieldByName(QStringLiteral("Path")).SetAsString(path);
    if (t.FieldByName(QStringLiteral("RecordType")).AsString() == QLatin1String("P") &&
        !picture.isNull())
        t.FieldByName(QStringLiteral("Image")).SetAsImage(picture);
}

void setItemIcon(platform::TClientDataSet& t, const QString& path)
{
    t.Edit();
    t.FieldByName(QStringLiteral("IconPath")).SetAsString(path);
}

} // namespace catalogue::organize
