// The cursor over the visible rows, editing (append/edit/post/cancel/delete), index order,
// filters and Locate.

#include "platform/table/PictureReader.h"
#include "platform/table/TableImpl.h"

#include <algorithm>

namespace platform {

using namespace detail;

// --- order and visibility ---

bool TClientDataSet::Impl::less(const Row* a, const Row* b) const
{
    // The first index field that differs decides. Two rows with equal keys and seq 4 and 9 keep
    // that order, so no two distinct rows compare as equal as long as seq is unique; the binary
    // searches below need this to find one exact row.
    for (int f : indexFields) {
        const int c = compareValues(cell(a, size_t(f)), cell(b, size_t(f)));
        if (c != 0)
            return c < 0;
    }
    return a->seq < b->seq; // equal keys keep their load or append order
}

bool TClientDataSet::Impl::visible(const Row* r) const
{
    if (!filtered)
        return true;
    // All terms must match, so a filter without terms shows every row.
    return std::all_of(filterValues.begin(), filterValues.end(), [this, r](const auto& term) {
        return sameValue(cell(r, size_t(term.first)), term.second);
    });
}

void TClientDataSet::Impl::sortOrder()
{
    // Taken before order is emptied, because the cursor is kept as a position and would mean
    // nothing afterwards.
    const Row* current = currentRow();
    order.clear();
    order.reserve(rows.size());
    for (const auto& r : rows)
        order.push_back(r.get());
    // An unstable sort is enough, since less breaks ties by seq.
    std::sort(order.begin(), order.end(),
              [this](const Row* a, const Row* b) { return less(a, b); });
    showRows(current);
}

namespace {

// Where r sits in rows sorted by less (or would sit); end when a row list holds it not.
template <class Less>
std::vector<Row*>::iterator findPlaced(std::vector<Row*>& rows, const Row* r, const Less& less)
{
    // Takes logarithmic time but needs the list to be sorted by the row's present values. The
    // pointer comparison tells r itself from a row that merely sits where r would.
    const auto it = std::lower_bound(rows.begin(), rows.end(), r, less);
    return it != rows.end() && *it == r ? it : rows.end();
}

} // namespace

void TClientDataSet::Impl::rebuildView()
{
    showRows(currentRow());
}

// Picks the visible rows from the kept order, the cursor on current when it stays visible.
void TClientDataSet::Impl::showRows(const Row* current)
{
    // When nothing is filtered out, shown stays empty and order itself serves as the view, which
    // saves a second list of all rows.
    narrowed = filtered && !filterValues.empty();
    shown.clear();
    if (narrowed)
        for (Row* r : order)
            if (visible(r))
                shown.push_back(r);
    const auto by = [this](const Row* a, const Row* b) { return less(a, b); };
    // A current row that the filter now hides is not found, and the cursor goes to the first row.
    const auto it = current ? findPlaced(view(), current, by) : view().end();
    pos = it == view().end() ? 0 : int(it - view().begin());
    eof = bof = view().empty();
}

// Puts a posted row in its place in index order and the cursor on it (or where it would be).
void TClientDataSet::Impl::place(Row* r)
{
    // r must not be in either list yet and must already hold its final values, which decide its
    // position.
    const auto by = [this](const Row* a, const Row* b) { return less(a, b); };
    auto at = order.insert(std::lower_bound(order.begin(), order.end(), r, by), r);
    if (!narrowed) {
        pos = int(at - order.begin());
    } else {
        // Computed even when the filter hides r, so that the cursor lands near its place. With 4
        // shown rows and a hidden r that sorts last, the position 4 is clamped to 3.
        at = std::lower_bound(shown.begin(), shown.end(), r, by);
        if (visible(r))
            at = shown.insert(at, r);
        pos = std::clamp(int(at - shown.begin()), 0, std::max(0, int(shown.size()) - 1));
    }
    eof = bof = view().empty();
}

// Must run before the row's values change or the row is destroyed, because both the search and the
// visible check read them. The cursor position is left to the caller.
void TClientDataSet::Impl::unplace(Row* r)
{
    const auto by = [this](const Row* a, const Row* b) { return less(a, b); };
    const auto drop = [&](std::vector<Row*>& list) {
        auto it = findPlaced(list, r, by);
        if (it == list.end()) // never expected: a stale entry would outlive its row
            it = std::find(list.begin(), list.end(), r);
        if (it != list.end())
            list.erase(it);
    };
    drop(order);
    if (narrowed && visible(r))
        drop(shown);
}

TClientDataSet::Impl::Value TClientDataSet::Impl::wantedValue(const TFieldDef& def,
                                                              const QVariant& v) const
{
    if (!v.isValid() || v.isNull())
        return Value{};
    if (isText(def.DataType))
        return v.toString(); // uncut: a longer text must not match a cut one
    return valueFromVariant(def, v);
}

void TClientDataSet::PostOrCancelPending()
{
    // Sent before touched is read, so that a value a listener sets in response still counts. An
    // untouched row is then cancelled, which keeps an Append followed by a move from leaving an
    // empty row.
    d->notify(TDataEvent::UpdateRecord);
    if (!d->inEditMode())
        return;
    if (d->touched)
        Post();
    else
        Cancel();
}

const QString& TClientDataSet::IndexFieldNames() const
{
    return d->indexNames;
}

void TClientDataSet::SetIndexFieldNames(const QString& names)
{
    // Field names are resolved into a local list first, so an unknown name throws while the old
    // order is still whole.
    std::vector<int> fields;
    if (!d->defs.empty())
        fields = d->positions(d->defs, names);
    // The pending row must be posted under the old index fields: unplace and place search order by
    // them, and it is not yet sorted by the new ones.
    if (d->active)
        PostOrCancelPending();
    d->indexNames = names;
    d->indexFromFile = false;
    d->indexFields = std::move(fields);
    if (d->active) {
        d->sortOrder();
        d->notify(TDataEvent::RecordChanged);
    }
}

const QString& TClientDataSet::Filter() const
{
    return d->filter;
}

void TClientDataSet::SetFilter(const QString& filter)
{
    // A filter that cannot be parsed throws here, before anything has changed.
    std::vector<FilterTerm> terms = parseFilter(filter);
    // The new terms go in first because resolveFilter is given just the definitions. If resolving
    // fails, swapping again brings the old terms back.
    std::swap(terms, d->filterTerms);
    try {
        if (!d->defs.empty())
            d->filterValues = d->resolveFilter(d->defs);
    } catch (...) {
        std::swap(terms, d->filterTerms);
        throw;
    }
    if (d->active)
        PostOrCancelPending();
    d->filter = filter;
    // With Filtered off the new filter is merely remembered, and the view and cursor stay as they
    // are.
    if (d->active && d->filtered) {
        d->rebuildView();
        d->notify(TDataEvent::RecordChanged);
    }
}

bool TClientDataSet::Filtered() const
{
    return d->filtered;
}

void TClientDataSet::SetFiltered(bool on)
{
    // Comes before the switch, so that the pending row is placed in the view it was edited in.
    if (d->active)
        PostOrCancelPending();
    d->filtered = on;
    if (d->active) {
        d->rebuildView();
        d->notify(TDataEvent::RecordChanged);
    }
}

bool TClientDataSet::Locate(const QString& keyFields, const QVariant& value)
{
    // A list supplies one value per key field. A single value is wrapped, so Locate("ID", 7)
    // searches with the list {7}.
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList)
        return Locate(keyFields, value.toList());
    return Locate(keyFields, QVariantList{value});
}

// Exact match on every key field; the first match in index order among the visible rows.
bool TClientDataSet::Locate(const QString& keyFields, const QVariantList& values)
{
    d->requireActive();
    const std::vector<int> fields = d->positions(d->defs, keyFields);
    if (fields.empty())
        d->fail(QStringLiteral("Locate needs at least one field"));
    if (size_t(values.size()) != fields.size())
        d->fail(QStringLiteral("Locate got %1 values for the %2 fields \"%3\"")
                    .arg(values.size())
                    .arg(fields.size())
                    .arg(keyFields));
    // Values are converted before the pending row is posted, so one that cannot be converted
    // throws with the edit still open.
    std::vector<Impl::Value> wanted;
    for (size_t i = 0; i < fields.size(); ++i)
        wanted.push_back(d->wantedValue(d->defs[size_t(fields[i])], values[qsizetype(i)]));
    PostOrCancelPending();
    // A linear scan of the view, which takes time in proportion to its rows. On a miss the cursor
    // is not moved by the search.
    for (size_t r = 0; r < d->view().size(); ++r) {
        const Row* row = d->view()[r];
        bool match = true;
        for (size_t i = 0; i < fields.size() && match; ++i)
            match = sameValue(d->cell(row, size_t(fields[i])), wanted[i]);
        if (match) {
            d->pos = int(r);
            d->eof = d->bof = false;
            d->notify(TDataEvent::RecordChanged);
            return true;
        }
    }
    d->notify(TDataEvent::RecordChanged); // a pending row may have been posted
    return false;
}

// Searches all stored rows, hidden ones too, without moving the cursor or posting a pending edit,
// whose values are not seen. A null row means no match; at(0) throws when a field list is empty.
std::pair<const Row*, size_t> TClientDataSet::Impl::rowAndField(const QString& keyField,
                                                                const QVariant& key,
                                                                const QString& field)
{
    requireActive();
    const int k = positions(defs, keyField).at(0);
    const int p = positions(defs, field).at(0);
    const Value wanted = wantedValue(defs[size_t(k)], key);
    for (const auto& row : rows)
        if (sameValue(cell(row.get(), size_t(k)), wanted))
            return {row.get(), size_t(p)};
    return {nullptr, size_t(p)};
}

QByteArray TClientDataSet::PeekPicture(const QString& keyField, const QVariant& key,
                                       const QString& field)
{
    const auto [row, p] = d->rowAndField(keyField, key, field);
    if (!row)
        return {};
    // Read straight from the row so that the marker can be seen. A picture fetched below goes to
    // the caller and is not kept in the row.
    const Impl::Value& v = row->values[p];
    if (!isNotLoaded(v))
        return bytesOf(d->defs[p], v);
    if (!d->conn)
        return {};
    return bytesOf(d->defs[p], d->conn->fetchPicture(row->rowid, p));
}

TClientDataSet::PictureRead TClientDataSet::PictureReader(const QString& keyField,
                                                          const QVariant& key, const QString& field)
{
    // The lookup happens now and the reading when the returned function runs. Its captures are
    // copies (the bytes, or the location and row id), so it holds no pointer to the row or the
    // table and may be called after either has changed.
    const auto [row, p] = d->rowAndField(keyField, key, field);
    if (!row)
        return {};
    const Impl::Value& v = row->values[p];
    if (!isNotLoaded(v))
        return [bytes = bytesOf(d->defs[p], v)](const PictureSink& sink) {
            if (!bytes.isEmpty())
                sink(bytes.constData(), bytes.size());
        };
    if (!d->conn)
        return [](const PictureSink&) {};
    return [loc = d->conn->pictureLocation(p), rowid = row->rowid](const PictureSink& sink) {
        detail::readPictureOnThisThread(loc, rowid, sink);
    };
}

// --- cursor ---

void TClientDataSet::First()
{
    d->requireActive();
    PostOrCancelPending();
    // On an empty view the position is 0 too, and both ends are flagged.
    d->pos = 0;
    d->bof = true;
    d->eof = d->view().empty();
    d->notify(TDataEvent::RecordChanged);
}

void TClientDataSet::Next()
{
    d->requireActive();
    PostOrCancelPending();
    // On the last row the cursor stays and only eof is set: with 3 rows and pos 2, 3 < 3 fails. A
    // loop that tests Eof after each Next thus visits every row once.
    if (d->pos + 1 < int(d->view().size())) {
        ++d->pos;
        d->bof = false;
    } else {
        d->eof = true;
    }
    d->notify(TDataEvent::RecordChanged);
}

void TClientDataSet::Prior()
{
    d->requireActive();
    PostOrCancelPending();
    // The mirror of Next: on the first row the cursor stays and bof is set.
    if (d->pos > 0 && !d->view().empty()) {
        --d->pos;
        d->eof = false;
    } else {
        d->bof = true;
    }
    d->notify(TDataEvent::RecordChanged);
}

void TClientDataSet::Last()
{
    d->requireActive();
    PostOrCancelPending();
    // max keeps the position at 0 when the view is empty. eof is set at once, without a further
    // Next.
    d->pos = std::max(0, int(d->view().size()) - 1);
    d->eof = true;
    d->bof = d->view().empty();
    d->notify(TDataEvent::RecordChanged);
}

bool TClientDataSet::Eof() const
{
    return !d->active || d->eof;
}
bool TClientDataSet::Bof() const
{
    return !d->active || d->bof;
}
int TClientDataSet::RecordCount() const
{
    return d->active ? int(d->view().size()) : 0;
}
int TClientDataSet::RecNo() const
{
    // Counts from 1, with 0 for a closed or empty table. During an insert it still gives the row
    // the cursor was on.
    return d->active && !d->view().empty() ? d->pos + 1 : 0;
}

// --- editing ---

void TClientDataSet::Append()
{
    d->requireActive();
    PostOrCancelPending();
    d->buffer.assign(d->defs.size(), Impl::Value{});
    d->bufferChanged.assign(d->defs.size(), false);
    // A null editing marks a row with nothing stored behind it. pos is not moved, so Cancel
    // returns to the row that was current before.
    d->editing = nullptr;
    d->state = TDataSetState::dsInsert;
    // Before the defaults, so controls show the empty row and the handler's choices reach it.
    d->notify(TDataEvent::RecordChanged);
    if (OnNewRecord) {
        try {
            OnNewRecord(*this);
        } catch (...) {
            // A half-filled new row is dropped, so the table is browsing again when the handler's
            // error reaches the caller.
            Cancel();
            throw;
        }
    }
    d->touched = false; // defaults alone do not make the new row worth keeping
}

void TClientDataSet::Edit()
{
    d->requireActive();
    // Also true for a row being inserted, so calling Edit again does not discard what the buffer
    // already holds.
    if (d->inEditMode())
        return;
    if (d->view().empty())
        d->fail(QStringLiteral("there is no row to edit"));
    d->editing = d->view()[size_t(d->pos)];
    // Pictures not loaded yet are copied as markers, so starting an edit reads nothing from the
    // file.
    d->buffer = d->editing->values;
    d->bufferChanged.assign(d->defs.size(), false);
    d->touched = false;
    d->state = TDataSetState::dsEdit;
    d->notify(TDataEvent::StateChanged);
}

void TClientDataSet::Post()
{
    d->requireActive();
    // Gives listeners a last chance to set values before BeforePost sees the row. Either may end
    // the edit, so the mode is checked after both.
    d->notify(TDataEvent::UpdateRecord);
    if (!d->inEditMode())
        return;
    if (BeforePost)
        BeforePost(*this);
    if (!d->inEditMode())
        return; // the handler cancelled
    for (size_t i = 0; i < d->defs.size(); ++i)
        if (d->defs[i].DataType == FieldType::AutoInc && isNull(d->buffer[i])) {
            // An ID is drawn only for a null field, and only now, so a cancelled row uses none up.
            // It goes into the buffer directly because setValue refuses AutoInc fields.
            d->buffer[i] = d->reserveId();
            d->bufferChanged[i] = true;
        }
    Row* row = d->editing;
    if (d->state == TDataSetState::dsInsert) {
        auto fresh = std::make_unique<Row>();
        fresh->values = std::move(d->buffer);
        // The next number puts the new row behind existing rows with equal keys.
        fresh->seq = d->nextSeq++;
        row = fresh.get();
        d->rows.push_back(std::move(fresh));
        d->dirty.insert(row);
        d->modified = true;
    } else {
        // Has to come before the values change, as the row is found by its old ones.
        d->unplace(row);
        for (size_t i = 0; i < d->defs.size(); ++i) {
            // A field set to the value it already had is skipped, so it does not mark the row or
            // the table as changed.
            if (!d->bufferChanged[i] || d->buffer[i] == row->values[i])
                continue;
            row->values[i] = std::move(d->buffer[i]);
            row->changed.resize(d->defs.size(), false);
            row->changed[i] = true;
            d->dirty.insert(row);
            d->modified = true;
        }
    }
    // Done after the values are final, for both cases; it also moves the cursor to the row.
    d->place(row);
    d->buffer.clear();
    d->editing = nullptr;
    d->state = TDataSetState::dsBrowse;
    d->notify(TDataEvent::RecordChanged);
}

void TClientDataSet::Cancel()
{
    // Does nothing while browsing, which lets Delete call it without checking the mode.
    if (!d->inEditMode())
        return;
    d->buffer.clear();
    d->editing = nullptr;
    d->state = TDataSetState::dsBrowse;
    d->notify(TDataEvent::RecordChanged);
}

void TClientDataSet::Delete()
{
    d->requireActive();
    // A row being inserted is in no list yet, so dropping the buffer is all there is to delete.
    if (d->state == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    Cancel();
    if (d->view().empty())
        d->fail(QStringLiteral("there is no row to delete"));
    Row* row = d->view()[size_t(d->pos)];
    // order, shown and dirty hold plain pointers to the row, which rows owns. They must let go of
    // it before the erase below destroys it.
    d->unplace(row);
    // A rowid of 0 is not recorded, so deleted lists only rows that have an id in the file.
    if (row->rowid != 0)
        d->deleted.push_back(row->rowid);
    d->dirty.erase(row);
    d->modified = true;
    d->rows.erase(std::find_if(d->rows.begin(), d->rows.end(),
                               [row](const auto& r) { return r.get() == row; }));
    // The cursor now stands on the row that followed. If the last of 5 was deleted, pos 4 is
    // clamped to 3; an empty view gives 0.
    d->pos = std::clamp(d->pos, 0, std::max(0, int(d->view().size()) - 1));
    d->eof = d->bof = d->view().empty();
    d->notify(TDataEvent::RecordChanged);
}

} // namespace platform
