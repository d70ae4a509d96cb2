#pragma once

// Private state of a table object, shared by ClientDataSet.cpp and TField.cpp.

#include "platform/table/ClientDataSet.h"
#include "platform/table/TableFile.h"
#include "platform/table/TableFilter.h"
#include "platform/table/TableValue.h"

#include <unordered_set>

namespace platform {

struct TClientDataSet::Impl {
    using Row = detail::Row;
    using Value = detail::Value;

    std::vector<TFieldDef> ownDefs; // given by the caller
    std::vector<TFieldDef> defs;    // in use: the caller's, or taken from the last file read
    std::vector<std::unique_ptr<TField>> fields;

    QString fileName;
    bool readOnly = false;    // a file from outside
    bool neverWrites = false; // our own file, only read
    bool writes() const { return !readOnly && !neverWrites; }
    bool active = false;
    TDataSetState state = TDataSetState::dsInactive;

    std::vector<std::unique_ptr<Row>> rows; // every row, in seq order
    // Every row in index order, sorted once per load or index change and kept in order by
    // each post and delete, so a filter change only walks it.
    std::vector<Row*> order;
    std::vector<Row*> shown; // the visible rows in index order while a filter hides some
    bool narrowed = false;   // shown is in use; otherwise every row is visible
    std::vector<Row*>& view() { return narrowed ? shown : order; }
    const std::vector<Row*>& view() const { return narrowed ? shown : order; }
    int pos = 0;
    bool eof = true;
    bool bof = true;

    // The row being inserted or edited.
    std::vector<Value> buffer;
    std::vector<bool> bufferChanged;
    bool touched = false;
    Row* editing = nullptr;

    QString indexNames;
    bool indexFromFile = false; // taken from the last file read, not set by the caller
    std::vector<int> indexFields;
    QString filter;
    bool filtered = false;
    std::vector<detail::FilterTerm> filterTerms;
    std::vector<std::pair<int, Value>> filterValues;

    // Open on the bound file while the rows' row ids belong to it; rows hold pictures not yet
    // read (PictureNotLoaded) only while it is open.
    std::unique_ptr<detail::TableConnection> conn;
    bool modified = false;
    std::vector<qint64> deleted;    // row ids of the bound file to delete at the next save
    std::unordered_set<Row*> dirty; // rows to insert or update at the next save
    qint64 nextId = 1;
    qint64 nextSeq = 1;

    std::vector<std::pair<int, TDataListener>> listeners;
    int nextListenerId = 1;
    void notify(TDataEvent event, int field = -1);

    QString where() const;
    [[noreturn]] void fail(const QString& message) const;
    void requireActive() const;
    bool inEditMode() const
    {
        return state == TDataSetState::dsInsert || state == TDataSetState::dsEdit;
    }

    std::vector<int> positions(const std::vector<TFieldDef>& d, const QString& names) const;
    void useDefs(const std::vector<TFieldDef>& d, TClientDataSet* owner);
    std::vector<std::pair<int, Value>> resolveFilter(const std::vector<TFieldDef>& d) const;
    Value wantedValue(const TFieldDef& def, const QVariant& v) const;
    // The first row (visible or not) whose keyField equals key (null when none), and the
    // position of field.
    std::pair<const Row*, size_t> rowAndField(const QString& keyField, const QVariant& key,
                                              const QString& field);

    bool less(const Row* a, const Row* b) const;
    bool visible(const Row* r) const;
    void sortOrder();   // after a load or an index change; then rebuildView()
    void rebuildView(); // after a filter change: walks the order, no sort
    void showRows(const Row* current);
    const Row* currentRow() const { return view().empty() ? nullptr : view()[size_t(pos)]; }
    void place(Row* r);
    void unplace(Row* r); // while r still holds the values it was placed by
    void dropRows();

    qint64 reserveId();
    std::vector<const Row*> rowsInSeqOrder() const;
    void saveBound();
    void forgetPictures(const std::vector<const Row*>& saved); // once the bound file holds them
    void markSaved(const std::vector<const Row*>& written, const std::vector<qint64>& newIds);

    // Values of the current row; value() fetches a picture not loaded yet, peek() does not.
    const Value& value(int i);
    const Value& peek(int i) const;
    void setValue(int i, Value v);
    // The row's value in column i, its picture fetched first when it was not loaded.
    const Value& cell(const Row* r, size_t i) const
    {
        const Value& v = r->values[i];
        return detail::isNotLoaded(v) ? fetch(r, i) : v;
    }
    const Value& fetch(const Row* r, size_t i) const;
    // The last picture read through a field of the current row: handed out, not kept in the row.
    Value lastPicture;
    // Fetches every picture not loaded yet, before the connection that can fetch them goes.
    void loadAllPictures();
};

bool samePath(const QString& a, const QString& b);

} // namespace platform
