#pragma once

// Table files: an SQLite database (rollback journal, never WAL) holding a "data" table with one
// column per field, a "fields" table with the definitions in their stored order and a "meta"
// table with the format, the index field list, the next auto-increment ID and the next row id.
//
// Pictures of a table loaded from its bound file are fetched lazily by row id through the kept
// connection. Row ids are never reused within a file (inserts take "next_rowid", and whole-file
// writes create a new file), so a fetch finds the same row or nothing: a row changed by another
// table object since the load gives the file's current picture of that row, a deleted one gives
// a null picture. We never VACUUM, which could renumber row ids. After another object replaced
// the whole file, the kept connection still reads the old file, which holds the rows as loaded.

#include "platform/table/Sqlite.h"
#include "platform/table/TableValue.h"

#include <memory>
#include <optional>
#include <vector>

namespace platform::detail {

struct Row {
    std::vector<Value> values;
    qint64 rowid = 0;          // row id in the bound file; 0 until stored there
    qint64 seq = 0;            // load or append order; breaks ties in the index order
    std::vector<bool> changed; // columns changed since the last save; empty when none
};

struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> identityOf(const QString& path);

// Where a loaded table's pictures are: its file as it was loaded, and the picture column.
struct PictureLocation {
    QString path;
    FileIdentity identity;
    TFieldDef def;
};

struct TableContents {
    std::vector<TFieldDef> defs; // the definitions the rows follow
    std::vector<std::unique_ptr<Row>> rows;
    QString indexFieldNames;
    qint64 nextId = 1;
};

// A read-write connection on a trusted table file, kept while its table is active so that a
// save writes only the changed rows.
class TableConnection {
public:
    TableConnection(std::unique_ptr<SqlDb> db, std::vector<TFieldDef> defs, FileIdentity id);

    // True while the file at path is still the one this connection has open.
    bool stillAt(const QString& path) const;
    // The next ID to give (at least atLeast), so two tables on one file never give the same ID.
    // IDs are reserved in the file in blocks, each committed before any of its IDs is given,
    // so a crash can only leave unused IDs behind, never reuse one. When none is left it
    // returns a value above INT32_MAX and reserves nothing.
    qint64 takeId(qint64 atLeast);
    // Deletes, inserts and updates in one transaction. nextId is the table's next ID: the
    // unused rest of the reserved block is given back when no one reserved after it. Returns
    // the new row ids of the rows that had none, in order.
    std::vector<qint64> writeChanges(const std::vector<const Row*>& rows,
                                     const std::vector<qint64>& deleted, qint64 nextId,
                                     const QString& index);
    // The picture in column col of the row with this row id now: PNG bytes, or null when the
    // row or its picture is gone. Throws TableError when the stored value is not a PNG.
    Value fetchPicture(qint64 rowid, size_t col);
    // The same pictures, for reading them on another thread (readPictureOnThisThread).
    PictureLocation pictureLocation(size_t col) const;

private:
    qint64 takeNextRowid();

    std::unique_ptr<SqlDb> db_;
    std::vector<TFieldDef> defs_;
    FileIdentity identity_;
    // IDs [reservedFirst_, reservedEnd_) are reserved in the file for this connection.
    qint64 reservedFirst_ = 0;
    qint64 reservedEnd_ = 0;
    qint64 blockSize_ = 1;
    // Pictures are copied from a mapping of the file, dropped after every few MB read so the
    // file's pages do not stay with the process.
    void mapWhileReading(qint64 justRead);
    bool mapped_ = false;
    qint64 readWhileMapped_ = 0;
};

// Reads a whole table file. `own` are the table object's definitions (empty: take the file's).
// Untrusted files are opened read-only and checked first (see TableFile.cpp). Every failure
// throws TableError naming the path and leaves the file as it was. For a trusted file the
// read-write connection is handed to *keep when keep is given, and then pictures are not read:
// rows hold PictureNotLoaded for them, to be fetched through that connection.
TableContents readTableFile(const QString& path, const std::vector<TFieldDef>& own, bool untrusted,
                            std::unique_ptr<TableConnection>* keep);

// Writes a whole table into a temporary file beside path and renames it over path. Returns the
// row id given to each row, in order. Pictures not loaded are fetched one at a time from
// pictures, which must then be given.
std::vector<qint64> writeWholeTable(const QString& path, const std::vector<TFieldDef>& defs,
                                    const std::vector<const Row*>& rows, const QString& index,
                                    qint64 nextId, TableConnection* pictures = nullptr);

// The next ID recorded in a table file, or 0 when there is none or it cannot be read.
qint64 nextIdInFile(const QString& path);
// The caller's metadata records (prefixed keys) of a table file; none when it cannot be read.
std::vector<std::pair<QString, QString>> userMetadataInFile(const QString& path);
// Busy timeout, defensive mode and the value cap on a connection to one of our own files.
void useOwnFileSettings(SqlDb& db);

// Opens the freshly written file at path for later incremental saves.
std::unique_ptr<TableConnection> connectTableFile(const QString& path,
                                                  const std::vector<TFieldDef>& defs);

} // namespace platform::detail
