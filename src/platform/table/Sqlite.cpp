/*
 * Wraps SQLite connections and statements in owning objects and turns failed calls into
 * TableError. A SqlDb opens the file and must outlive the SqlStmt objects made on it, since they
 * keep a reference to it and report through its fail. A statement is prepared in its constructor,
 * then bound, stepped and read column by column, and reset before it is bound again. fail reads
 * the connection's latest error, so it has to be called straight after the call that failed.
 */
#include "platform/table/Sqlite.h"

#include "platform/table/Log.h"

#include <sqlite3.h>

namespace platform::detail {

namespace {

// SQLite gives each connection's page cache 20 pages at once (320 KB with our 16 KB pages),
// even to a connection that reads two: the program keeps a connection open for each of its
// tables, so that was 2 MB before the first window. Pages are taken as they are needed instead.
// Only possible before SQLite starts, so done before the first connection.
void configureOnce()
{
    // A function-local static is initialized once, even when several threads open their first
    // connection together.
    static const bool configured = [] {
        if (sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0) == SQLITE_OK)
            return true;
        qCDebug(lcTable) << "SQLite had started already; its page caches start with 20 pages";
        return false;
    }();
    (void)configured;
}

} // namespace

SqlDb::SqlDb(const QString& path, int flags) : path_(path)
{
    configureOnce();
    const int rc =
        sqlite3_open_v2(path.toUtf8().constData(), &db_, flags | SQLITE_OPEN_EXRESCODE, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it holds the message. It
        // is null when there was no memory for one, so the text then comes from the code alone.
        const QString msg =
            db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc));
        // The destructor does not run when a constructor throws, so the handle is released here,
        // after its message was copied.
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw TableError(
            QStringLiteral("Cannot open table file %1: %2").arg(path, msg).toStdString());
    }
}

SqlDb::~SqlDb()
{
    if (db_ && sqlite3_close_v2(db_) != SQLITE_OK)
        qCWarning(lcTable) << "closing table file" << path_ << "failed:" << sqlite3_errmsg(db_);
}

void SqlDb::close()
{
    if (!db_)
        return;
    // db_ is cleared first, so that the destructor does not close the same handle again if this
    // throws.
    sqlite3* db = db_;
    db_ = nullptr;
    // Unlike sqlite3_close_v2, this call refuses while statements are still open and leaves the
    // connection usable. That makes the failure reportable; the v2 call then lets SQLite free the
    // connection once its last statement is finalized.
    if (sqlite3_close(db) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close_v2(db);
        throw TableError(
            QStringLiteral("Cannot close table file %1: %2").arg(path_, msg).toStdString());
    }
}

qint64 SqlDb::lastInsertRowid() const
{
    return sqlite3_last_insert_rowid(db_);
}
int SqlDb::changes() const
{
    return sqlite3_changes(db_);
}

void SqlDb::exec(const char* sql)
{
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(QStringLiteral("Cannot use table file"));
}

void SqlDb::fail(const QString& what) const
{
    // The connection gives extended codes, whose low byte is the primary one: 267
    // (SQLITE_CORRUPT_VTAB) becomes 11, SQLITE_CORRUPT.
    const int code = sqlite3_errcode(db_) & 0xff;
    if (code == SQLITE_FULL)
        throw TableError(QStringLiteral("%1 %2: the disk is full").arg(what, path_).toStdString());
    // A limit of -1 asks for the present value without changing it. The shift turns bytes into
    // whole MB: 1,000,000,000 gives 953.
    if (code == SQLITE_TOOBIG)
        throw TableError(QStringLiteral("%1 %2: a value is larger than table files allow (%3 MB)")
                             .arg(what, path_)
                             .arg(sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, -1) >> 20)
                             .toStdString());
    if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
        throw TableError(QStringLiteral("Table file %1 is damaged: %2")
                             .arg(path_, QString::fromUtf8(sqlite3_errmsg(db_)))
                             .toStdString());
    throw TableError(QStringLiteral("%1 %2: %3")
                         .arg(what, path_, QString::fromUtf8(sqlite3_errmsg(db_)))
                         .toStdString());
}

SqlStmt::SqlStmt(SqlDb& db, const QString& sql) : db_(db)
{
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db.handle(), utf8.constData(), int(utf8.size()), &stmt_, nullptr) !=
        SQLITE_OK)
        db.fail(QStringLiteral("Cannot read table file"));
}

SqlStmt::~SqlStmt()
{
    sqlite3_finalize(stmt_);
}

bool SqlStmt::step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    db_.fail(QStringLiteral("Cannot use table file"));
}

// Clearing the bindings makes parameters that are not bound again null, and drops the pointer that
// bindBlob left in the statement.
void SqlStmt::reset()
{
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

// Parameters are numbered from 1, whereas the column getters below count from 0.
void SqlStmt::bindNull(int i)
{
    sqlite3_bind_null(stmt_, i);
}
void SqlStmt::bindInt(int i, qint64 v)
{
    sqlite3_bind_int64(stmt_, i, v);
}
void SqlStmt::bindDouble(int i, double v)
{
    sqlite3_bind_double(stmt_, i, v);
}

// SQLITE_TRANSIENT makes SQLite copy the text, which is needed because utf8 dies when this
// returns.
void SqlStmt::bindText(int i, const QString& v)
{
    const QByteArray utf8 = v.toUtf8();
    // A refused value must not be written as null.
    if (sqlite3_bind_text64(stmt_, i, utf8.constData(), sqlite3_uint64(utf8.size()),
                            SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
        db_.fail(QStringLiteral("Cannot write table file"));
}

// SQLITE_STATIC spares a copy of what may be a large picture, so v's bytes must neither change nor
// go while they are bound.
void SqlStmt::bindBlob(int i, const QByteArray& v)
{
    if (sqlite3_bind_blob64(stmt_, i, v.constData(), sqlite3_uint64(v.size()), SQLITE_STATIC) !=
        SQLITE_OK)
        db_.fail(QStringLiteral("Cannot write table file"));
}

int SqlStmt::columnType(int i) const
{
    return sqlite3_column_type(stmt_, i);
}
qint64 SqlStmt::columnInt(int i) const
{
    return sqlite3_column_int64(stmt_, i);
}
double SqlStmt::columnDouble(int i) const
{
    return sqlite3_column_double(stmt_, i);
}

QString SqlStmt::columnText(int i) const
{
    // The text is fetched before its length, because fetching may convert the value to UTF-8 and
    // so change the byte count.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt_, i));
}

QByteArray SqlStmt::columnBlob(int i) const
{
    const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, i));
    const int size = sqlite3_column_bytes(stmt_, i);
    // SQL NULL and an empty blob also give a null pointer, but with size 0; both come back as an
    // empty array.
    if (!data && size > 0)
        db_.fail(QStringLiteral("Cannot read table file"));
    // Copies the bytes, since SQLite's pointer is good only until the next step, reset or
    // finalize.
    return QByteArray(data, size);
}

// Doubling inner quotes keeps them part of the name: a"b becomes "a""b".
QString sqlName(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace platform::detail
