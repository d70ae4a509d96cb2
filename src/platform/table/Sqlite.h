#pragma once

// Thin RAII handles over the SQLite C API; every failure becomes a TableError naming the file.

#include "platform/table/ClientDataSet.h"

#include <QByteArray>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::detail {

class SqlDb {
public:
    // Opens a database file with sqlite3_open_v2 flags; never creates one unless flags say so.
    SqlDb(const QString& path, int flags);
    ~SqlDb();
    SqlDb(const SqlDb&) = delete;
    SqlDb& operator=(const SqlDb&) = delete;

    sqlite3* handle() const { return db_; }
    const QString& path() const { return path_; }

    void exec(const char* sql);
    // Throws a TableError "<what> <path>: <SQLite's message>".
    [[noreturn]] void fail(const QString& what) const;
    // Closes now, reporting a failure (the destructor only logs).
    void close();
    qint64 lastInsertRowid() const;
    int changes() const;

private:
    QString path_;
    sqlite3* db_ = nullptr;
};

class SqlStmt {
public:
    SqlStmt(SqlDb& db, const QString& sql);
    ~SqlStmt();
    SqlStmt(const SqlStmt&) = delete;
    SqlStmt& operator=(const SqlStmt&) = delete;

    // True while a row is available, false when done.
    bool step();
    void reset();

    void bindNull(int i);
    void bindInt(int i, qint64 v);
    void bindDouble(int i, double v);
    void bindText(int i, const QString& v);
    // The bytes must stay alive until the statement is reset.
    void bindBlob(int i, const QByteArray& v);

    int columnType(int i) const;
    qint64 columnInt(int i) const;
    double columnDouble(int i) const;
    QString columnText(int i) const;
    QByteArray columnBlob(int i) const;

private:
    SqlDb& db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Double-quoted SQL identifier.
QString sqlName(const QString& name);

} // namespace platform::detail
