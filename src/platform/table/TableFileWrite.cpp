// Writing table files: a whole table goes into a temporary file that is synced and renamed over
// the target (a crash leaves the old or the new file); changes to a bound file go through the
// kept connection in one rollback-journal transaction.

#include "platform/table/Log.h"
#include "platform/table/TableFile.h"

#include "platform/os/AtomicFile.h"
#include "platform/table/TableFormat.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace platform::detail {

namespace {

// For the crash tests: QM_TABLE_CRASH_AT="<point>:<n>" kills this process with SIGKILL the n-th
// time a save reaches the named point, so a test can stop a save exactly there. Unset, it costs
// one getenv per point.
void crashPoint(const char* point)
{
    const char* armed = std::getenv("QM_TABLE_CRASH_AT");
    if (!armed)
        return;
    // The last colon splits the text, so "whole-row:3" gives a name of 9 characters and the count
    // 3; without a colon the first arrival counts.
    const char* colon = std::strrchr(armed, ':');
    const size_t nameLength = colon ? size_t(colon - armed) : std::strlen(armed);
    if (std::strlen(point) != nameLength || std::strncmp(armed, point, nameLength) != 0)
        return;
    // The count lives as long as the process and adds up over several saves. SIGKILL cannot be
    // caught, so no destructor or rollback runs and the files stay exactly as they were at that
    // point.
    static std::map<std::string, long> reached;
    const long times = colon ? std::strtol(colon + 1, nullptr, 10) : 1;
    if (++reached[point] >= times)
        std::raise(SIGKILL);
}

[[noreturn]] void writeError(const QString& path, const QString& why)
{
    throwError(QStringLiteral("Cannot write table file %1: %2").arg(path, why));
}

// The alternative held by the value picks the binding: a bool goes in as 1 or 0, a date-time as
// its storage text, and a value that matches no branch as SQL NULL.
void bindValue(SqlStmt& s, int i, const Value& v)
{
    if (const auto* t = std::get_if<QString>(&v))
        s.bindText(i, *t);
    else if (const auto* n = std::get_if<qint64>(&v))
        s.bindInt(i, *n);
    else if (const auto* d = std::get_if<double>(&v))
        s.bindDouble(i, *d);
    else if (const auto* b = std::get_if<bool>(&v))
        s.bindInt(i, *b ? 1 : 0);
    else if (const auto* dt = std::get_if<QDateTime>(&v))
        s.bindText(i, dateTimeToStorage(*dt));
    else if (const auto* bytes = std::get_if<QByteArray>(&v))
        s.bindBlob(i, *bytes);
    else if (isNotLoaded(v)) // writing it as null would lose the file's picture
        throwError(QStringLiteral("A picture that was not read would be written over"));
    else
        s.bindNull(i);
}

// IDs a connection reserves at once after its first one.
constexpr qint64 kIdBlock = 1024;

// Numbered placeholders let the callers keep ?1 for the row id: n = 3 and first = 2 give "?2, ?3,
// ?4".
QString placeholders(size_t n, int first)
{
    QStringList p;
    for (size_t i = 0; i < n; ++i)
        p << QStringLiteral("?%1").arg(first + int(i));
    return p.join(QLatin1String(", "));
}

// Row ids are given by position, 1 for the first row, whatever rowid the row had before;
// writeWholeTable returns the same numbering to its caller.
void insertRows(SqlDb& db, const std::vector<TFieldDef>& defs, const std::vector<const Row*>& rows,
                TableConnection* pictures)
{
    SqlStmt insert(db, QStringLiteral("INSERT INTO data(rowid, %1) VALUES(?1, %2)")
                           .arg(columnList(defs), placeholders(defs.size(), 2)));
    std::vector<Value> fetched(defs.size()); // alive until the row is inserted
    for (size_t r = 0; r < rows.size(); ++r) {
        insert.bindInt(1, qint64(r) + 1);
        for (size_t i = 0; i < defs.size(); ++i) {
            const Value* v = &rows[r]->values[i];
            if (isNotLoaded(*v) && pictures) {
                // The row's present rowid still refers to the file behind pictures, so that
                // connection has to be the one the rows came from. With a null pictures, bindValue
                // throws for such a value instead.
                fetched[i] = pictures->fetchPicture(rows[r]->rowid, i);
                v = &fetched[i];
            }
            bindValue(insert, int(i) + 2, *v);
        }
        insert.step();
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        insert.reset();
        // Letting the fetched pictures go here keeps those of only one row in memory at a time,
        // however large the table is.
        std::fill(fetched.begin(), fetched.end(), Value{});
        crashPoint("whole-row");
    }
}

void fillNewFile(SqlDb& db, const std::vector<TFieldDef>& defs, const std::vector<const Row*>& rows,
                 const QString& index, qint64 nextId, TableConnection* pictures,
                 const std::vector<std::pair<QString, QString>>& userMeta)
{
    sqlite3_limit(db.handle(), SQLITE_LIMIT_LENGTH, kMaxValueBytes);
    // The page size takes effect only while the database is still empty, so this runs before the
    // first CREATE. Journal and syncing can be off because a half-written temporary file is never
    // renamed over the target.
    db.exec(QStringLiteral("PRAGMA page_size=%1; PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; "
                           "PRAGMA application_id=%2; PRAGMA user_version=%3")
                .arg(kPageSize)
                .arg(qint32(kApplicationId))
                .arg(kFormatVersion)
                .toUtf8()
                .constData());
    // One transaction spans the schema and the rows; otherwise SQLite would run a transaction of
    // its own for each insert.
    db.exec("BEGIN");
    db.exec(kCreateMeta);
    db.exec(kCreateFields);
    db.exec(createDataSql(defs).toUtf8().constData());
    SqlStmt meta(db, QStringLiteral("INSERT INTO meta(key, value) VALUES(?1, ?2)"));
    // Three rows get the row ids 1 to 3, so next_rowid starts at 4.
    const std::pair<const char*, QVariant> records[] = {
        {"format", QString::fromLatin1(kFormatName)},
        {"version", kFormatVersion},
        {"index", index},
        {"next_id", nextId},
        {"next_rowid", qint64(rows.size()) + 1}};
    for (const auto& [key, value] : records) {
        meta.bindText(1, QString::fromLatin1(key));
        // The value column has no declared type and keeps what is bound. Numbers must go in as
        // integers, because later saves compare them in SQL with max() and CASE, where SQLite
        // sorts text above every number.
        if (value.typeId() == QMetaType::QString)
            meta.bindText(2, value.toString());
        else
            meta.bindInt(2, value.toLongLong());
        meta.step();
        meta.reset();
    }
    for (const auto& [key, value] : userMeta) {
        meta.bindText(1, key);
        meta.bindText(2, value);
        meta.step();
        meta.reset();
    }
    SqlStmt field(
        db, QStringLiteral("INSERT INTO fields(pos, name, type, size) VALUES(?1, ?2, ?3, ?4)"));
    // pos records the field's place in defs, which is also the column order of the data table.
    for (size_t i = 0; i < defs.size(); ++i) {
        field.bindInt(1, qint64(i));
        field.bindText(2, defs[i].Name);
        field.bindText(3, typeName(defs[i].DataType));
        field.bindInt(4, defs[i].Size);
        field.step();
        field.reset();
    }
    insertRows(db, defs, rows, pictures);
    db.exec("COMMIT");
}

} // namespace

// Names come out in the order of defs; the inserts depend on this, since they bind value i to
// placeholder i + 2.
QString columnList(const std::vector<TFieldDef>& defs)
{
    QStringList names;
    for (const TFieldDef& d : defs)
        names << sqlName(d.Name);
    return names.join(QLatin1String(", "));
}

// No column is declared for the row id: the inserts set SQLite's implicit rowid.
QString createDataSql(const std::vector<TFieldDef>& defs)
{
    QStringList columns;
    for (const TFieldDef& d : defs)
        columns << sqlName(d.Name) + QLatin1Char(' ') + sqlTypeOf(d.DataType);
    return QStringLiteral("CREATE TABLE data(%1)").arg(columns.join(QLatin1String(", ")));
}

// Returns the new row ids in the order of rows. They replace the ones the rows carried, which mean
// nothing in the new file.
std::vector<qint64> writeWholeTable(const QString& path, const std::vector<TFieldDef>& defs,
                                    const std::vector<const Row*>& rows, const QString& index,
                                    qint64 nextId, TableConnection* pictures)
{
    // The temporary file is written by SQLite through its path; AtomicFile syncs and renames it.
    platform::os::AtomicFile out(path);
    // The checks and the reads of the old file use the destination, while errors name the path the
    // caller gave. What must survive from the old file is read before the rename replaces it.
    const QString target = out.destination();
    const QFileInfo info(target);
    if (info.isDir())
        writeError(path, QStringLiteral("a folder has that name"));
    if (!info.absoluteDir().exists())
        writeError(path, QStringLiteral("its folder does not exist"));
    // A table written over an older file keeps its IDs ahead of every ID that file gave.
    nextId = std::max(nextId, nextIdInFile(target));
    // The caller's metadata belongs to the file, not to one table object: a rewrite keeps it.
    const auto userMeta = userMetadataInFile(target);
    try {
        out.open();
        SqlDb db(out.temporaryPath(), SQLITE_OPEN_READWRITE);
        fillNewFile(db, defs, rows, index, nextId, pictures, userMeta);
        // SQLite has to be finished with the temporary file before AtomicFile syncs and renames
        // it.
        db.close();
        crashPoint("whole-before-rename");
        out.commit();
        crashPoint("whole-after-rename");
    } catch (const platform::os::FileError& e) {
        writeError(path, QString::fromUtf8(e.what()));
    }
    std::vector<qint64> rowids(rows.size());
    for (size_t r = 0; r < rows.size(); ++r)
        rowids[r] = qint64(r) + 1;
    return rowids;
}

std::unique_ptr<TableConnection> connectTableFile(const QString& path,
                                                  const std::vector<TFieldDef>& defs)
{
    auto db = std::make_unique<SqlDb>(path, SQLITE_OPEN_READWRITE);
    useOwnFileSettings(*db);
    // The identity is kept with the connection so that stillAt can later tell whether the path has
    // come to name another file.
    const auto id = identityOf(path);
    if (!id)
        writeError(path, QStringLiteral("it disappeared after it was written"));
    return std::make_unique<TableConnection>(std::move(db), defs, *id);
}

TableConnection::TableConnection(std::unique_ptr<SqlDb> db, std::vector<TFieldDef> defs,
                                 FileIdentity id)
    : db_(std::move(db)), defs_(std::move(defs)), identity_(id)
{
}

PictureLocation TableConnection::pictureLocation(size_t col) const
{
    return {db_->path(), identity_, defs_.at(col)};
}

bool TableConnection::stillAt(const QString& path) const
{
    // A path with no file gives an empty identity, which equals no stored one, so the answer is
    // false.
    return identityOf(path) == identity_;
}

// Returns an ID not below atLeast. Inside the reserved block it is answered from memory; otherwise
// a new block is recorded in the file first. With next_id 5, atLeast 3 and a block of 1024, first
// is 5, the file then says 1029, and the IDs 5 to 1028 belong to this connection.
qint64 TableConnection::takeId(qint64 atLeast)
{
    if (atLeast >= reservedFirst_ && atLeast < reservedEnd_)
        return atLeast;
    constexpr qint64 kEnd = qint64(INT32_MAX) + 1; // IDs are 32-bit
    // The write lock is taken before the read, so two connections cannot see the same next_id and
    // reserve the same IDs.
    db_->exec("BEGIN IMMEDIATE");
    try {
        qint64 first = atLeast;
        {
            // The inner block ends this SELECT before the transaction closes; an unfinished one
            // would hold its read lock beyond the COMMIT.
            SqlStmt read(*db_, QStringLiteral("SELECT value FROM meta WHERE key = 'next_id'"));
            if (!read.step())
                db_->fail(QStringLiteral("No next ID in table file"));
            first = std::max(read.columnInt(0), atLeast);
        }
        if (first >= kEnd) { // the caller reports that none is left
            db_->exec("ROLLBACK");
            return first;
        }
        // The last block may be short: from 2147483000, a block of 1024 is cut at 2147483648 and
        // holds 648 IDs.
        const qint64 end = std::min(first + blockSize_, kEnd);
        SqlStmt write(*db_, QStringLiteral("UPDATE meta SET value = ?1 WHERE key = 'next_id'"));
        write.bindInt(1, end);
        write.step();
        db_->exec("COMMIT");
        // Set only after the commit, so the connection never counts on a block the file does not
        // record.
        reservedFirst_ = first;
        reservedEnd_ = end;
    } catch (...) {
        // Called directly and its result ignored, so that a failing rollback cannot replace the
        // error being passed on.
        sqlite3_exec(db_->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // The first reservation takes one ID, so two tables adding a row each give neighbouring
    // IDs; a table that adds more reserves a block, so each row costs no transaction.
    blockSize_ = kIdBlock;
    return reservedFirst_;
}

// Inside a write transaction: the first row id never given in this file.
qint64 TableConnection::takeNextRowid()
{
    // The recorded value wins when the highest rows were deleted: with next_rowid 8 and 5 as the
    // greatest row id left, the result is 8, not 6. In an empty table ifnull makes the second
    // candidate 1.
    SqlStmt s(*db_, QStringLiteral("SELECT max(value, (SELECT ifnull(max(rowid), 0) + 1 FROM "
                                   "data)) FROM meta WHERE key = 'next_rowid'"));
    if (!s.step())
        db_->fail(QStringLiteral("No next row id in table file"));
    return s.columnInt(0);
}

// Applies deletions, inserts and updates together or not at all. A rowid of 0 marks a row the file
// does not have yet; the returned ids belong to those rows, in the order they appear in rows.
std::vector<qint64> TableConnection::writeChanges(const std::vector<const Row*>& rows,
                                                  const std::vector<qint64>& deleted, qint64 nextId,
                                                  const QString& index)
{
    std::vector<qint64> newIds;
    db_->exec("BEGIN IMMEDIATE");
    try {
        if (!deleted.empty()) {
            SqlStmt del(*db_, QStringLiteral("DELETE FROM data WHERE rowid = ?1"));
            for (qint64 rowid : deleted) {
                del.bindInt(1, rowid);
                del.step();
                del.reset();
            }
        }
        // Prepared at the first new row only. Without new rows nextRowid stays 0, and the max() in
        // the final meta update then leaves the recorded value alone.
        std::unique_ptr<SqlStmt> insert;
        qint64 nextRowid = 0;
        for (const Row* row : rows) {
            if (row->rowid == 0) {
                if (!insert) {
                    nextRowid = takeNextRowid();
                    insert = std::make_unique<SqlStmt>(
                        *db_, QStringLiteral("INSERT INTO data(rowid, %1) VALUES(?1, %2)")
                                  .arg(columnList(defs_), placeholders(defs_.size(), 2)));
                }
                insert->bindInt(1, nextRowid);
                for (size_t i = 0; i < defs_.size(); ++i)
                    bindValue(*insert, int(i) + 2, row->values[i]);
                insert->step();
                insert->reset();
                newIds.push_back(nextRowid++);
                crashPoint("changes-row");
                continue;
            }
            // Only changed columns are written, so unread pictures and another table object's
            // changes in the other columns stay. Changes in columns 0 and 3 give two assignments
            // with ?1 and ?2, and the row id becomes ?3. The text differs by row, hence a
            // statement per row.
            QStringList sets;
            std::vector<size_t> columns;
            for (size_t i = 0; i < row->changed.size(); ++i)
                if (row->changed[i]) {
                    columns.push_back(i);
                    sets << QStringLiteral("%1 = ?%2")
                                .arg(sqlName(defs_[i].Name))
                                .arg(columns.size());
                }
            if (columns.empty())
                continue;
            // A row deleted meanwhile through another table object stays deleted.
            SqlStmt update(*db_, QStringLiteral("UPDATE data SET %1 WHERE rowid = ?%2")
                                     .arg(sets.join(QLatin1String(", ")))
                                     .arg(columns.size() + 1));
            for (size_t c = 0; c < columns.size(); ++c)
                bindValue(update, int(c) + 1, row->values[columns[c]]);
            update.bindInt(int(columns.size()) + 1, row->rowid);
            update.step();
        }
        // While the file's next ID is still the end of our block, no one reserved after it, so
        // its unused rest goes back.
        SqlStmt meta(*db_, QStringLiteral("UPDATE meta SET value = CASE key WHEN 'next_id' THEN "
                                          "(CASE value WHEN ?4 THEN ?5 ELSE max(value, ?1) END) "
                                          "WHEN 'next_rowid' THEN max(value, ?3) ELSE ?2 END "
                                          "WHERE key IN ('next_id', 'index', 'next_rowid')"));
        meta.bindInt(1, nextId);
        meta.bindText(2, index);
        meta.bindInt(3, nextRowid);
        // Without a block ?4 stays unbound, thus NULL, which matches no value in the CASE, and
        // next_id can only grow.
        if (reservedEnd_ > 0)
            meta.bindInt(4, reservedEnd_);
        // next_id never goes back below the start of the block, since lower IDs may have been
        // given out by others.
        meta.bindInt(5, std::max(nextId, reservedFirst_));
        meta.step();
        crashPoint("changes-before-commit");
        db_->exec("COMMIT");
        crashPoint("changes-after-commit");
    } catch (...) {
        // A failed rollback is only logged; the caller gets the error that stopped the save.
        if (sqlite3_exec(db_->handle(), "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK)
            qCWarning(lcTable) << "rolling back a failed save failed:"
                               << sqlite3_errmsg(db_->handle());
        throw;
    }
    // The rest of the block was given back or lies behind someone else's, so the next takeId must
    // reserve anew. Equal bounds make its range test fail for every ID.
    reservedFirst_ = reservedEnd_ = 0;
    return newIds;
}

} // namespace platform::detail
