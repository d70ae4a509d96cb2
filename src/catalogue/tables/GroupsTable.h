#pragma once

// Layout of the group table "Groups.cds" and its ten default groups.

#include "platform/table/ClientDataSet.h"

#include <QStringList>

namespace catalogue {

inline constexpr const char* kGroupsFile = "Groups.cds";
inline constexpr const char* kGroupsIndex = "Name";

// ID, Name(20), Description(200), IconPath(200), DateCreated(25) in this order.
void defineGroupsTable(platform::TClientDataSet& t);

// The groups a new table gets, in the order they are appended.
const QStringList& defaultGroupNames();

} // namespace catalogue
