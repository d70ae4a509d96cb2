/*
 * Runs a step on the row with a given ID, then puts the table's filter and cursor back.
 * withRowById lets KeptView record that state, turns filtering off so that hidden rows can be
 * found, and calls restore itself so that its errors reach the caller. When the step throws,
 * KeptView's destructor restores instead and logs what fails.
 */
#include "platform/table/RowById.h"

#include "platform/table/Log.h"

namespace platform {

KeptView::KeptView(TClientDataSet& table, QString idField)
    : table_(table), idField_(std::move(idField)), filter_(table.Filter()),
      filtered_(table.Filtered())
{
    if (!table_.Active())
        return;
    recNo_ = table_.RecNo();
    if (recNo_ > 0)
        rowId_ = table_.FieldByName(idField_).AsVariant();
}

KeptView::~KeptView()
{
    if (restored_)
        return;
    try {
        restore();
    } catch (const std::exception& e) {
        qCWarning(lcTable) << "Filter or cursor not put back:" << e.what();
    } catch (...) {
        qCWarning(lcTable) << "Filter or cursor not put back";
    }
}

void KeptView::restore()
{
    // Set before the work, so that the destructor does not try again after a restore that threw.
    restored_ = true;
    if (table_.Filter() != filter_)
        table_.SetFilter(filter_);
    if (table_.Filtered() != filtered_)
        table_.SetFiltered(filtered_);
    if (!table_.Active() || (rowId_.isValid() && table_.Locate(idField_, rowId_)))
        return;
    // The row is gone or hidden, so the cursor walks to its old number: recNo_ 3 takes two Next
    // calls. If the rows run out first, it ends on the last one.
    table_.First();
    for (int i = 1; i < recNo_ && !table_.Eof(); ++i)
        table_.Next();
    if (table_.Eof() && table_.RecordCount() > 0)
        table_.Last();
}

bool withRowById(TClientDataSet& table, const QString& idField, qint64 id,
                 const std::function<void(TClientDataSet&)>& step)
{
    if (!table.Active())
        return false;
    KeptView kept(table, idField);
    if (table.Filtered())
        table.SetFiltered(false);
    const bool found = table.Locate(idField, id);
    if (found)
        step(table);
    kept.restore();
    return found;
}

} // namespace platform
