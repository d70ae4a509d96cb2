#pragma once

// The group window's rules: opening the group table with its defaults, the names the group
// combo lists, and the check that keeps a group in use from being deleted.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform {
class TClientDataSet;
}

namespace catalogue::organize {

struct GroupNames {
    QStringList names;       // in the order the combo lists them
    bool chooseFirst = true; // false right after the defaults were made
};

// OpenDataFile: (re)opens the group table on groupsPath (created when missing) ordered by
// Name. An empty table gets the ten default groups (stamped now), is saved, closed and opened
// again; the names then come in creation order. Otherwise the names come in Name order.
GroupNames OpenDataFile(platform::TClientDataSet& groups, const QString& groupsPath,
                        const QDateTime& now);

// The group names in the file at groupsPath in Name order, read without changing it; none when
// there is no file yet. For the lists that offer groups outside the group window.
QStringList groupNamesIn(const QString& groupsPath);

// ClientDataSet1BeforePost: DateCreated := now in the locale's date-time text.
void stampGroup(platform::TClientDataSet& groups, const QDateTime& now);

// Whether any item of any list has Group == name (exact). Looks past the item table's filter
// and leaves its filter, order and current row as they were.
bool groupInUse(platform::TClientDataSet& items, const QString& name);

inline constexpr const char* kGroupInUseMessage =
    "This Group is being used in Quillmere. Cannot Delete this Group.";
QString deleteGroupQuestion(const QString& name);

enum class GroupDeleteOutcome { InUse, Declined, Deleted };

// Delete of the group named name (the name box): refused when in use, else asks confirm with
// the question and deletes the groups table's current record on true. The table is written at
// its next save or close.
GroupDeleteOutcome deleteGroup(platform::TClientDataSet& groups, platform::TClientDataSet& items,
                               const QString& name,
                               const std::function<bool(const QString& question)>& confirm);

} // namespace catalogue::organize
