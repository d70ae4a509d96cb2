// Table objects: definitions, file binding, open/close/load/save. The cursor, editing, order,
// filter and Locate are in TableEditing.cpp; field values in TField.cpp.

#include "platform/table/Log.h"
#include "platform/table/TableImpl.h"

#include <QDir>
#include <QFileInfo>
#include <QtDebug>

#include <algorithm>

namespace platform {

using namespace detail;

// Existing files compare by canonical path, so a symbolic link equals its target. A missing file
// has no canonical path, so if either is missing the cleaned absolute paths are compared as text,
// where case counts.
bool samePath(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() && b.isEmpty();
    const QFileInfo fa(a), fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

QString TClientDataSet::Impl::where() const
{
    return fileName.isEmpty() ? QStringLiteral("(no file)") : fileName;
}

void TClientDataSet::Impl::fail(const QString& message) const
{
    throwError(QStringLiteral("Table %1: %2").arg(where(), message));
}

void TClientDataSet::Impl::requireActive() const
{
    if (!active)
        fail(QStringLiteral("the table is not open"));
}

// A TableError is passed on through fail, so its message also names the table's file.
std::vector<int> TClientDataSet::Impl::positions(const std::vector<TFieldDef>& d,
                                                 const QString& names) const
{
    try {
        return fieldPositions(d, names);
    } catch (const TableError& e) {
        fail(QString::fromUtf8(e.what()));
    }
}

void TClientDataSet::Impl::useDefs(const std::vector<TFieldDef>& d, TClientDataSet* owner)
{
    const bool same =
        d.size() == defs.size() &&
        std::equal(d.begin(), d.end(), defs.begin(), [](const auto& x, const auto& y) {
            return x.Name == y.Name && x.DataType == y.DataType && x.Size == y.Size;
        });
    defs = d;
    if (same && fields.size() == defs.size())
        return; // keep the field objects callers may hold
    // Destroys the old TField objects: a reference kept from before dangles once any name, type,
    // size or position differs.
    fields.clear();
    for (size_t i = 0; i < defs.size(); ++i)
        fields.push_back(std::unique_ptr<TField>(new TField(owner, int(i))));
}

// Works on the definitions passed in, not on defs, so LoadFromFile can check the filter against a
// new file while the old rows are still in place.
std::vector<std::pair<int, TClientDataSet::Impl::Value>>
TClientDataSet::Impl::resolveFilter(const std::vector<TFieldDef>& d) const
{
    std::vector<std::pair<int, Value>> resolved;
    for (const FilterTerm& t : filterTerms) {
        const int pos = fieldPosition(d, t.field);
        if (pos < 0)
            fail(QStringLiteral("the filter names the unknown field '%1'").arg(t.field));
        resolved.emplace_back(pos, wantedValue(d[size_t(pos)], t.value));
    }
    return resolved;
}

// dirty points to rows, so both are emptied together. The connection, modified, active, state and
// the ID counter are left for the caller to set.
void TClientDataSet::Impl::dropRows()
{
    order.clear();
    shown.clear();
    narrowed = false;
    dirty.clear();
    rows.clear();
    deleted.clear();
    buffer.clear();
    editing = nullptr;
    pos = 0;
    eof = bof = true;
}

qint64 TClientDataSet::Impl::reserveId()
{
    // The counter in memory serves unless the table writes and its connection is still on the
    // bound file; then takeId decides. If it gives 12 while nextId is 10, 12 is used and nextId
    // becomes 13. AutoInc fields are 32-bit, hence the limit.
    qint64 id = nextId;
    if (conn && writes() && conn->stillAt(fileName))
        id = conn->takeId(nextId);
    if (id > INT32_MAX)
        fail(QStringLiteral("no auto-increment IDs are left"));
    nextId = id + 1;
    return id;
}

// Walks rows itself, not the filtered view, so rows hidden by a filter are saved too. The pointers
// are borrowed and end with dropRows.
std::vector<const detail::Row*> TClientDataSet::Impl::rowsInSeqOrder() const
{
    std::vector<const Row*> all;
    all.reserve(rows.size());
    for (const auto& r : rows)
        all.push_back(r.get());
    return all;
}

void TClientDataSet::Impl::markSaved(const std::vector<const Row*>& written,
                                     const std::vector<qint64>& newIds)
{
    // newIds must follow the order of the new rows in written, as each row with rowid 0 takes the
    // next one: row ids 5, 0, 0 with newIds 8, 9 end as 5, 8, 9.
    size_t next = 0;
    for (const Row* r : written) {
        auto* row = const_cast<Row*>(r);
        if (row->rowid == 0 && next < newIds.size())
            row->rowid = newIds[next++];
        row->changed.clear();
    }
    dirty.clear();
    deleted.clear();
    modified = false;
}

// Saved pictures are read again from the file when asked for, so a table that many pictures
// were added to holds none of them.
void TClientDataSet::Impl::forgetPictures(const std::vector<const Row*>& saved)
{
    // Call this only when the rows are in the file and conn is open on it, since the dropped bytes
    // can then come only from there.
    for (const Row* r : saved)
        for (size_t i = 0; i < defs.size(); ++i)
            if (defs[i].DataType == FieldType::Graphic &&
                std::holds_alternative<QByteArray>(r->values[i]))
                const_cast<Row*>(r)->values[i] = PictureNotLoaded{};
}

// Writes the changes to the bound file: only the changed rows when the kept connection is still
// on that file, else the whole table.
void TClientDataSet::Impl::saveBound()
{
    if (conn && conn->stillAt(fileName)) {
        if (!modified && dirty.empty() && deleted.empty())
            return;
        std::vector<const Row*> changedRows(dirty.begin(), dirty.end());
        std::sort(changedRows.begin(), changedRows.end(),
                  [](const Row* a, const Row* b) { return a->seq < b->seq; });
        // writeChanges runs before markSaved is entered, so if it throws, dirty, deleted and
        // modified still describe the unsaved changes and the save can be tried again.
        markSaved(changedRows, conn->writeChanges(changedRows, deleted, nextId, indexNames));
        forgetPictures(changedRows);
        return;
    }
    loadAllPictures(); // the rows get new row ids in the new file
    conn.reset();
    const std::vector<const Row*> all = rowsInSeqOrder();
    // markSaved gives ids only to rows whose rowid is 0; an id left from the old file would stay
    // and point to the wrong row.
    for (const Row* r : all)
        const_cast<Row*>(r)->rowid = 0;
    // The file being replaced may have given out higher IDs: with 20 here and 35 in the file, 35
    // is kept, so no ID is used twice.
    nextId = std::max(nextId, nextIdInFile(fileName));
    markSaved(all, writeWholeTable(fileName, defs, all, indexNames, nextId));
    // The rows are already saved, so a failed reconnect is only logged. conn then stays null, the
    // pictures stay in memory and the next save writes the whole table again.
    try {
        conn = connectTableFile(fileName, defs);
        forgetPictures(all);
    } catch (const TableError& e) {
        qCWarning(lcTable) << "table file written but not kept open:" << e.what();
    }
}

// Each listener still registered when its turn comes is called, so one may remove another.
void TClientDataSet::Impl::notify(TDataEvent event, int field)
{
    // Ids are copied first because a listener may add or remove others while it runs; one added
    // now is not called for this event.
    std::vector<int> ids;
    for (const auto& l : listeners)
        ids.push_back(l.first);
    for (int id : ids) {
        const auto it = std::find_if(listeners.begin(), listeners.end(),
                                     [id](const auto& l) { return l.first == id; });
        if (it == listeners.end())
            continue;
        const TDataListener listener = it->second; // it may remove itself
        // An exception here leaves notify at once, so the caller's operation stops and later
        // listeners are not asked.
        if (event == TDataEvent::UpdateRecord) {
            listener(event, field);
            continue;
        }
        try {
            listener(event, field);
        } catch (const std::exception& e) {
            qWarning() << "a table listener failed:" << e.what();
        }
    }
}

int TClientDataSet::AddDataListener(TDataListener listener)
{
    // Ids only count up, so removing by an old id cannot hit a later listener.
    const int id = d->nextListenerId++;
    d->listeners.emplace_back(id, std::move(listener));
    return id;
}

void TClientDataSet::RemoveDataListener(int id)
{
    std::erase_if(d->listeners, [id](const auto& l) { return l.first == id; });
}

// --- TClientDataSet: definitions and lifecycle ---

TClientDataSet::TClientDataSet() : d(std::make_unique<Impl>()) {}

TClientDataSet::~TClientDataSet()
{
    d->notify(TDataEvent::Destroying);
    // Close sends RecordChanged, which must not reach listeners already told to forget the table.
    d->listeners.clear();
    // A failed write is only logged here and the changes go with the object; a caller that must
    // know calls Close first.
    try {
        Close();
    } catch (const std::exception& e) {
        qCWarning(lcTable) << "closing a table failed:" << e.what();
    }
}

void TClientDataSet::AddFieldDef(const QString& name, FieldType type, int size)
{
    // Extends ownDefs rather than defs, which may hold columns taken from a loaded file.
    std::vector<TFieldDef> defs = d->ownDefs;
    defs.push_back({name, type, size});
    SetFieldDefs(std::move(defs));
}

void TClientDataSet::SetFieldDefs(std::vector<TFieldDef> defs)
{
    if (d->active)
        d->fail(QStringLiteral("field definitions cannot change while the table is open"));
    for (TFieldDef& def : defs)
        if (def.DataType != FieldType::String)
            def.Size = 0; // only text fields have a size
    checkFieldDefs(defs);
    // Called only for its exception, before anything is stored, so a refused list leaves the old
    // definitions. An index that came from a file is not checked, as the next load replaces it.
    if (!d->indexNames.isEmpty() && !d->indexFromFile)
        d->positions(defs, d->indexNames);
    d->ownDefs = defs;
    d->useDefs(defs, this);
}

const std::vector<TFieldDef>& TClientDataSet::FieldDefs() const
{
    return d->defs;
}
const QString& TClientDataSet::FileName() const
{
    return d->fileName;
}

void TClientDataSet::SetFileName(const QString& path)
{
    if (!samePath(path, d->fileName)) {
        // Pictures still in the old file must be read before its connection goes. Without a
        // connection, the next saveBound writes the whole table to the new path.
        d->loadAllPictures();
        d->conn.reset(); // the rows' row ids no longer belong to the bound file
    }
    d->fileName = path;
}

void TClientDataSet::SetReadOnly(bool untrusted)
{
    // Later setting false does not bring the connection back; it only lifts the flag.
    if (untrusted) {
        d->loadAllPictures();
        d->conn.reset();
    }
    d->readOnly = untrusted;
}

void TClientDataSet::SetNeverWrites(bool on)
{
    // Keeps the connection, unlike SetReadOnly, so pictures not loaded yet can still be read.
    d->neverWrites = on;
}

bool TClientDataSet::ReadOnly() const
{
    return d->readOnly;
}
bool TClientDataSet::Active() const
{
    return d->active;
}
TDataSetState TClientDataSet::State() const
{
    return d->state;
}
bool TClientDataSet::Modified() const
{
    return d->modified;
}

void TClientDataSet::CreateDataSet()
{
    if (d->defs.empty())
        d->fail(QStringLiteral("there are no field definitions to create the table from"));
    // May write the table that was open; if that throws, the old rows stay. The index and filter
    // are resolved afterwards, so an error there leaves the table closed.
    Close();
    d->indexFields = d->positions(d->defs, d->indexNames);
    d->filterValues = d->resolveFilter(d->defs);
    d->dropRows();
    d->conn.reset();
    d->nextId = 1;
    d->nextSeq = 1;
    // A new table counts as unmodified: closed without a change, it is written only if the bound
    // file is missing.
    d->modified = false;
    d->active = true;
    d->state = TDataSetState::dsBrowse;
    d->sortOrder();
    d->notify(TDataEvent::RecordChanged);
}

void TClientDataSet::Open()
{
    if (d->active)
        return;
    if (d->fileName.isEmpty())
        d->fail(QStringLiteral("there is no file name to open"));
    LoadFromFile(d->fileName);
}

// Reads everything first; only a complete, checked read replaces the table's contents.
void TClientDataSet::LoadFromFile(const QString& path)
{
    // Rows from any other file, or read-only ones, get no connection, so a later save to the bound
    // file writes the whole table.
    const bool bound = samePath(path, d->fileName) && !d->readOnly;
    std::unique_ptr<TableConnection> conn;
    TableContents c = readTableFile(path, d->ownDefs, d->readOnly, bound ? &conn : nullptr);
    // An index set by the caller survives loading, while one taken from a file gives way to the
    // next file's.
    const bool indexFromFile = d->indexNames.isEmpty() || d->indexFromFile;
    const QString index = indexFromFile ? c.indexFieldNames : d->indexNames;
    std::vector<int> indexFields = d->positions(c.defs, index);
    auto filterValues = d->resolveFilter(c.defs);

    d->dropRows();
    d->useDefs(c.defs, this);
    d->rows = std::move(c.rows);
    d->nextSeq = qint64(d->rows.size()) + 1;
    d->nextId = c.nextId;
    d->conn = std::move(conn);
    // This holds for contents from another file too: Close alone does not write them over an
    // existing bound file, but SaveToFile does.
    d->modified = false;
    d->indexNames = index;
    d->indexFromFile = indexFromFile;
    d->indexFields = std::move(indexFields);
    d->filterValues = std::move(filterValues);
    d->active = true;
    d->state = TDataSetState::dsBrowse;
    d->sortOrder();
    d->pos = 0;
    d->bof = true;
    d->eof = d->view().empty();
    d->notify(TDataEvent::RecordChanged);
}

void TClientDataSet::Close()
{
    if (!d->active)
        return;
    Cancel();
    // A missing file is reason enough to write, so a table created and closed empty still gets its
    // file.
    const bool missing = !d->fileName.isEmpty() && !QFileInfo::exists(d->fileName);
    if (!d->fileName.isEmpty() && d->writes() && (d->modified || missing))
        d->saveBound(); // on failure the table stays open with its rows
    d->dropRows();
    d->lastPicture = Value{};
    d->conn.reset();
    d->active = false;
    d->modified = false;
    d->state = TDataSetState::dsInactive;
    d->notify(TDataEvent::RecordChanged);
}

void TClientDataSet::SaveToFile(const QString& path)
{
    d->requireActive();
    PostOrCancelPending();
    // Writing elsewhere skips markSaved, so the changes still owed to the bound file stay listed.
    if (!path.isEmpty() && !samePath(path, d->fileName)) {
        // Pictures not loaded are copied from the bound file one at a time.
        writeWholeTable(path, d->defs, d->rowsInSeqOrder(), d->indexNames, d->nextId,
                        d->conn.get());
        return;
    }
    if (d->fileName.isEmpty())
        d->fail(QStringLiteral("there is no file name to save to"));
    if (!d->writes())
        d->fail(QStringLiteral("the file was opened read-only and is never written"));
    d->saveBound();
    d->notify(TDataEvent::StateChanged); // Modified() is false now
}

void TClientDataSet::SavePostedCopy(const QString& path)
{
    d->requireActive();
    // The table's own file is refused, even through a link, because a whole write there would
    // bypass the row ids and change lists that saveBound keeps in step.
    if (path.isEmpty() || samePath(path, d->fileName))
        d->fail(QStringLiteral("a copy is written to a file other than the table's own"));
    writeWholeTable(path, d->defs, d->rowsInSeqOrder(), d->indexNames, d->nextId, d->conn.get());
}

} // namespace platform
