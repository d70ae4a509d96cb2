/*
 * Opens the groups table, lists its names and deletes a group that no item uses. OpenDataFile
 * fills an empty table with the default groups, while groupNamesIn only reads an existing file.
 * deleteGroup searches the item table through groupInUse, which lifts that table's filter for the
 * search and then restores its view, and asks for confirmation only when the group is free.
 */
#include "catalogue/organize/Groups.h"

#include "catalogue/tables/GroupsTable.h"
#include "catalogue/tables/MediaTables.h"
#include "platform/table/ClientDataSet.h"

#include <QFileInfo>

#include <optional>

namespace catalogue::organize {

namespace {

void openOrCreate(platform::TClientDataSet& groups, const QString& path)
{
    // OpenDataFile calls this a second time on the same, already open table, so it is closed
    // before being defined again.
    groups.Close();
    defineGroupsTable(groups);
    groups.SetFileName(path);
    if (QFileInfo::exists(path))
        groups.Open();
    else
        groups.CreateDataSet();
    groups.SetIndexFieldNames(QLatin1String(kGroupsIndex));
}

// Shows every row of a table for one look-up and puts filter, order and row back after it.
class AllRowsView {
public:
    explicit AllRowsView(platform::TClientDataSet& t)
        : t_(t), filtered_(t.Filtered()), index_(t.IndexFieldNames())
    {
        // The current row is noted by ID before the filter changes; with no rows id_ stays empty
        // and the destructor stops at the first row.
        if (t.RecordCount() > 0)
            id_ = t.FieldByName(QStringLiteral("ID")).AsInteger();
        t_.SetFiltered(false);
    }
    ~AllRowsView()
    {
        // A throw leaving a destructor would end the program, so errors in restoring the view are
        // swallowed.
        try {
            t_.SetIndexFieldNames(index_);
            t_.SetFiltered(filtered_);
            t_.First();
            if (id_)
                t_.Locate(QStringLiteral("ID"), *id_);
        } catch (...) { // the look-up's own error, if any, is the one to report
        }
    }
    AllRowsView(const AllRowsView&) = delete;
    AllRowsView& operator=(const AllRowsView&) = delete;

private:
    platform::TClientDataSet& t_;
    bool filtered_;
    QString index_;
    std::optional<int> id_;
};

} // namespace

GroupNames OpenDataFile(platform::TClientDataSet& groups, const QString& groupsPath,
                        const QDateTime& now)
{
    openOrCreate(groups, groupsPath);
    GroupNames out;
    if (groups.RecordCount() == 0) {
        for (const QString& name : defaultGroupNames()) {
            groups.Append();
            groups.FieldByName(QStringLiteral("Name")).SetAsString(name);
            groups.FieldByName(QStringLiteral("Description"))
                .SetAsString(name + QStringLiteral(" Description"));
            // Must come between Append and Post, since it writes to the row being edited.
            stampGroup(groups, now);
            groups.Post();
            out.names << name;
        }
        out.chooseFirst = false;
        groups.SaveToFile();
        // Reopens the table from the file just saved. The names returned here keep the order of
        // defaultGroupNames, while those of a filled table follow its index.
        openOrCreate(groups, groupsPath);
        return out;
    }
    for (groups.First(); !groups.Eof(); groups.Next())
        out.names << groups.FieldByName(QStringLiteral("Name")).AsString();
    return out;
}

QStringList groupNamesIn(const QString& groupsPath)
{
    QStringList names;
    if (!QFileInfo(groupsPath).isFile())
        return names;
    // A table of its own, so the row and state of a groups table open elsewhere stay as they are.
    platform::TClientDataSet groups;
    defineGroupsTable(groups);
    groups.SetFileName(groupsPath);
    groups.SetIndexFieldNames(QLatin1String(kGroupsIndex));
    groups.Open();
    for (groups.First(); !groups.Eof(); groups.Next())
        names << groups.FieldByName(QStringLiteral("Name")).AsString();
    return names;
}

void stampGroup(platform::TClientDataSet& groups, const QDateTime& now)
{
    groups.FieldByName(QStringLiteral("DateCreated")).SetAsString(localeDateTime(now));
}

bool groupInUse(platform::TClientDataSet& items, const QString& name)
{
    // The guard needs a name: an unnamed one would be gone, and the filter back, before Locate
    // runs. The result is worked out before the view is restored.
    const AllRowsView all(items);
    return items.Locate(QStringLiteral("Group"), name);
}

QString deleteGroupQuestion(const QString& name)
{
    return QStringLiteral("Do you want to Delete this Group - ") + name + QStringLiteral(" ?");
}

GroupDeleteOutcome deleteGroup(platform::TClientDataSet& groups, platform::TClientDataSet& items,
                               const QString& name,
                               const std::function<bool(const QString& question)>& confirm)
{
    if (groupInUse(items, name))
        return GroupDeleteOutcome::InUse;
    if (!confirm(deleteGroupQuestion(name)))
        return GroupDeleteOutcome::Declined;
    // Deletes the current row, whatever name says, so the caller must have groups standing on the
    // group called name.
    groups.Delete();
    return GroupDeleteOutcome::Deleted;
}

} // namespace catalogue::organize
