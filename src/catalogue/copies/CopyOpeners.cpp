/*
 * Binds the copy tables to files in two ways. The Open functions attach a writable copy and create
 * it when there is no file, while bindOutsideCopy() checks a file from elsewhere first and then
 * opens it read-only. release() undoes either binding without writing, and bindOutsideCopy()
 * relies on it both before its checks and after a failed open. The tables need their field layouts
 * beforehand, which the CopyTables constructor supplies.
 */
#include "catalogue/copies/CopyTables.h"

#include "platform/table/TableFiles.h"

#include <QFileInfo>
#include <QLoggingCategory>

namespace catalogue::copies {

using platform::FieldType;
using platform::TClientDataSet;
using platform::TFieldDef;

namespace {

Q_LOGGING_CATEGORY(lcCopies, "quillmere.sharing.copies")

void openCopy(TClientDataSet& t, const QString& path, const char* index)
{
    t.Close(); // a read-only binding writes nothing here
    // bindOutsideCopy() may have left the table read-only, so this is lifted before the file is
    // opened or created for writing.
    t.SetReadOnly(false);
    t.SetFileName(path);
    if (QFileInfo(path).isFile())
        t.Open();
    else
        t.CreateDataSet();
    t.SetIndexFieldNames(QString::fromLatin1(index));
}

// The engine cuts an overlong text from outside to its field's width as it reads; a copy whose
// texts do not fit is refused instead, so nothing reaches the catalogue shortened.
void checkWidths(const QString& path, const std::vector<TFieldDef>& layout)
{
    std::vector<TFieldDef> wide = layout;
    for (TFieldDef& d : wide)
        if (d.DataType == FieldType::String)
            d.Size = 65535; // the widest a text field can be
    // A separate read-only table does the measuring, so the caller's table keeps its real widths
    // and is not bound to the file yet.
    TClientDataSet probe;
    probe.SetFieldDefs(wide);
    probe.SetReadOnly(true);
    probe.SetFileName(path);
    probe.Open();
    for (probe.First(); !probe.Eof(); probe.Next()) {
        for (size_t i = 0; i < layout.size(); ++i) {
            if (layout[i].DataType != FieldType::String)
                continue;
            // The size counts UTF-16 units, so an emoji usually takes two: 49 letters and one such
            // emoji make 51 and do not fit a field of 50. Exactly 50 fits.
            const qsizetype length = probe.Fields(int(i)).AsString().size();
            if (length > layout[i].Size)
                throw platform::TableError(
                    QStringLiteral("Table file %1: row %2 holds %3 characters in field '%4', "
                                   "more than its %5")
                        .arg(path)
                        .arg(probe.RecNo())
                        .arg(length)
                        .arg(layout[i].Name)
                        .arg(layout[i].Size)
                        .toStdString());
        }
    }
}

} // namespace

// The five openers differ only in the table and its index, which must name fields of that table's
// layout.
void OpenTransferAlbFile(CopyTables& copies, const QString& path)
{
    openCopy(copies.ClientDataSet7, path, kAlbItemIndex);
}

void OpenTransferSlsFile(CopyTables& copies, const QString& path)
{
    openCopy(copies.ClientDataSet8, path, kSlideIndex);
}

void OpenAlbHdrFile(CopyTables& copies, const QString& path)
{
    openCopy(copies.ClientDataSet9, path, kAlbHeaderIndex);
}

void OpenSlsHdrFile(CopyTables& copies, const QString& path)
{
    openCopy(copies.ClientDataSet10, path, kShowHeaderIndex);
}

void OpenSlsAudFile(CopyTables& copies, const QString& path)
{
    openCopy(copies.ClientDataSet11, path, kSoundIndex);
}

void bindOutsideCopy(TClientDataSet& t, const QString& path, const QString& indexFields)
{
    // Closed while still bound, so an earlier writable copy ends under its own name. Calling
    // release() first would take the name away and drop what closing had to write.
    t.Close();
    release(t);
    // Both checks throw while the table is closed and unbound, so only the opening below needs a
    // clean-up.
    platform::CheckTableFile(path, t.FieldDefs());
    checkWidths(path, t.FieldDefs());
    t.SetReadOnly(true);
    t.SetFileName(path);
    try {
        t.Open();
        t.SetIndexFieldNames(indexFields);
    } catch (...) {
        release(t);
        throw;
    }
}

// Logs standard exceptions instead of passing them on, so the handler in bindOutsideCopy() can
// still rethrow the original error. A row being edited is dropped.
void release(TClientDataSet& t)
{
    try {
        if (t.Active())
            t.Cancel();
        // Without a file name, closing writes nothing.
        t.SetFileName(QString());
        t.Close();
    } catch (const std::exception& e) {
        qCWarning(lcCopies) << "releasing a copy table:" << e.what();
    }
    // Outside the try block, so the table becomes writable again even when closing failed.
    t.SetReadOnly(false);
}

// An exception leaving a destructor would end the program, so it is logged. Only the filter text
// is cleared; filtering stays switched on.
FilterReset::~FilterReset()
{
    try {
        if (!t_.Filter().isEmpty())
            t_.SetFilter(QString());
    } catch (const std::exception& e) {
        qCWarning(lcCopies) << "clearing a copy table's filter:" << e.what();
    }
}

} // namespace catalogue::copies
