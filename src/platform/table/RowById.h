#pragma once

// Rows named by their ID, reached whatever filter or cursor another user of the table set,
// and that user's filter and cursor put back afterwards.

#include "platform/table/ClientDataSet.h"

#include <functional>

namespace platform {

// Keeps a table's filter and the cursor's row (known by its idField) from its making, and puts
// them back by restore() or, failing that, when it goes; the cursor goes to the row that took
// its place when its row is gone.
class KeptView {
public:
    KeptView(TClientDataSet& table, QString idField);
    ~KeptView(); // puts back what restore() did not; never throws
    KeptView(const KeptView&) = delete;
    KeptView& operator=(const KeptView&) = delete;
    // Puts the filter and the cursor back now; throws TableError when the table does.
    void restore();

private:
    TClientDataSet& table_;
    QString idField_, filter_;
    bool filtered_ = false, restored_ = false;
    QVariant rowId_;
    int recNo_ = 0;
};

// Runs step with the cursor on the row whose idField equals id, searched among every row
// whatever the filter. Afterwards the filter and the cursor are as KeptView leaves them. False,
// with nothing run, when the table is closed or no row has that ID. Errors of step are thrown
// after the filter and cursor are put back.
bool withRowById(TClientDataSet& table, const QString& idField, qint64 id,
                 const std::function<void(TClientDataSet&)>& step);

} // namespace platform
