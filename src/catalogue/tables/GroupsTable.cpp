/*
 * Gives the group table its field layout and supplies the names a new table starts with; the names
 * are only returned here, so appending them as rows is left to the caller.
 */
#include "catalogue/tables/GroupsTable.h"

namespace catalogue {

using platform::FieldType;

void defineGroupsTable(platform::TClientDataSet& t)
{
    t.SetFieldDefs({
        {"ID", FieldType::AutoInc, 0},
        {"Name", FieldType::String, 20},
        {"Description", FieldType::String, 200},
        {"IconPath", FieldType::String, 200},
        {"DateCreated", FieldType::String, 25},
    });
}

const QStringList& defaultGroupNames()
{
    static const QStringList names = {"Family",   "Friends", "Associates", "Doctor", "Dentist",
                                      "Vacation", "Holiday", "Church",     "Work",   "Recent"};
    return names;
}

} // namespace catalogue
