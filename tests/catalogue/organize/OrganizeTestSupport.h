/*
 * Fills item and header tables for the tests of this folder. openItems must come first for an item
 * table, since it defines the fields and creates the data set that addItem appends to.
 */
#pragma once

#include "catalogue/tables/MediaTables.h"
#include "platform/table/ClientDataSet.h"

#include <QString>

namespace orgtest {

// An item table on path, created empty, ordered as the main window orders it.
inline void openItems(platform::TClientDataSet& t, const QString& path)
{
    catalogue::defineMediaItemTable(t);
    t.SetFileName(path);
    t.CreateDataSet();
    t.SetIndexFieldNames(QLatin1String(catalogue::kMediaDIndex));
}

// Posts the row and leaves it current, so a caller can read its ID or edit it straight away.
inline void addItem(platform::TClientDataSet& t, const QString& list, const QString& kind,
                    const QString& path, const QString& group = QString())
{
    t.Append();
    t.FieldByName("MediaList").SetAsString(list);
    t.FieldByName("RecordType").SetAsString(kind);
    t.FieldByName("Path").SetAsString(path);
    // Takes the part after the last slash: "/p/a.jpg" is stored under the name "a.jpg".
    t.FieldByName("Name").SetAsString(path.section('/', -1));
    // Without a group the field is not written at all.
    if (!group.isEmpty())
        t.FieldByName("Group").SetAsString(group);
    t.Post();
}

inline void addHeader(platform::TClientDataSet& t, const QString& kind, const QString& list)
{
    t.Append();
    t.FieldByName("MediaType").SetAsString(kind);
    t.FieldByName("MediaList").SetAsString(list);
    t.Post();
}

} // namespace orgtest
