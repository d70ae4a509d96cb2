/*
 * Lets one table object share a file with others by reading it again before use and by merging
 * instead of overwriting. The caller keeps the flag from openOrCreateTable and hands it to
 * saveWithoutOverwrite, which decides from it whether a plain save is enough.
 */
#include "catalogue/organize/TableCopies.h"

#include "platform/table/ClientDataSet.h"

#include <QFileInfo>

#include <optional>

namespace catalogue::organize {

bool openOrCreateTable(platform::TClientDataSet& t, const QString& path)
{
    t.SetFileName(path);
    if (QFileInfo::exists(path)) {
        t.Open();
        return false;
    }
    t.CreateDataSet();
    return true;
}

namespace {

std::optional<int> currentId(platform::TClientDataSet& t)
{
    platform::TField* id = t.FindField(QStringLiteral("ID"));
    if (!id || t.RecordCount() == 0 || id->IsNull())
        return std::nullopt;
    return id->AsInteger();
}

// Closes t without writing it and opens it again on its file.
void readAgain(platform::TClientDataSet& t, std::optional<int> atId)
{
    const QString path = t.FileName();
    // With the name cleared, Close has no file to write to, so the rows held here cannot replace
    // what others saved. The name must be back before Open.
    t.SetFileName(QString());
    t.Close();
    t.SetFileName(path);
    t.Open();
    if (atId)
        t.Locate(QStringLiteral("ID"), *atId);
}

// Appends every row of from (all of them, past its filter) to to, letting to give the IDs.
void appendRows(platform::TClientDataSet& from, platform::TClientDataSet& to)
{
    const bool filtered = from.Filtered();
    // A row hidden by the filter would otherwise be missed, and lost when the table is read again.
    from.SetFiltered(false);
    for (from.First(); !from.Eof(); from.Next()) {
        to.Append();
        for (int i = 0; i < from.FieldCount(); ++i)
            if (from.FieldDefs()[size_t(i)].DataType != platform::FieldType::AutoInc)
                to.Fields(i).Assign(from.Fields(i));
        to.Post();
    }
    from.SetFiltered(filtered);
}

} // namespace

void reloadAtSameRow(platform::TClientDataSet& t)
{
    if (!t.Active() || t.Modified() || t.State() != platform::TDataSetState::dsBrowse ||
        !QFileInfo(t.FileName()).isFile())
        return;
    // The ID is read before readAgain closes the table.
    readAgain(t, currentId(t));
}

void saveWithoutOverwrite(platform::TClientDataSet& t, bool& createdWithoutFile)
{
    if (!createdWithoutFile || !QFileInfo::exists(t.FileName())) {
        t.SaveToFile();
        createdWithoutFile = false;
        return;
    }
    t.First(); // posts a changed pending record, drops an unchanged one
    if (t.Modified()) {
        platform::TClientDataSet file;
        // Taking over the same field definitions makes field i mean the same column in both
        // tables, as appendRows requires.
        file.SetFieldDefs(t.FieldDefs());
        file.SetFileName(t.FileName());
        file.Open();
        appendRows(t, file);
        // Must come before readAgain, so that the added rows are in the file when t reads it.
        file.Close();
    }
    // No ID is passed, because the added rows got new IDs and an old one could now belong to
    // another row.
    readAgain(t, std::nullopt);
    createdWithoutFile = false;
}

} // namespace catalogue::organize
