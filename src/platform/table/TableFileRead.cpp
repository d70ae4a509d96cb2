// Opening and reading table files. Every file is checked before SQLite sees it (magic, our
// application id, rollback journal, size against its header); a file from outside is further
// opened read-only with SQLite's defensive settings, size limits and a quick_check. Only the
// three expected tables with their exact layout are accepted, so a file with triggers, views,
// indexes or other columns raises before any row is read.

#include "platform/table/Log.h"
#include "platform/table/PictureReader.h"
#include "platform/table/TableFile.h"
#include "platform/table/TableFiles.h"
#include "platform/table/TableFormat.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <sys/stat.h>

#include <map>
#include <memory>
#include <vector>

namespace platform::detail {

namespace {

// The text in what continues the sentence "Table file <path> ...", so callers pass a predicate
// such as "is damaged". Both strings go into one arg() call, so a "%2" inside the path is not
// taken for a placeholder.
[[noreturn]] void fileError(const QString& path, const QString& what)
{
    throwError(QStringLiteral("Table file %1 %2").arg(path, what));
}

// Big-endian, as SQLite stores its header numbers: the bytes 00 00 10 00 give 4096. The first byte
// is widened to unsigned before the shift, because 0x80 or more shifted by 24 would not fit a
// signed int. The caller must have four bytes at p.
quint32 be32(const uchar* p)
{
    return quint32(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// Whether checkHeader enforces kMaxTableFileBytes. Files from outside are capped, our own may grow
// past it.
enum class Size { Capped, Any };

// Works on the raw bytes, so a file that fails here is never opened by SQLite, which might
// otherwise act on it (roll back a journal, for instance). Returns normally when the file may be
// opened and throws through fileError otherwise.
void checkHeader(const QString& path, Size cap)
{
    const QFileInfo info(path);
    if (!info.exists())
        fileError(path, QStringLiteral("does not exist"));
    if (!info.isFile())
        fileError(path, QStringLiteral("is not a file"));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fileError(path, QStringLiteral("cannot be read: %1").arg(f.errorString()));
    const qint64 size = f.size();
    if (cap == Size::Capped && size > kMaxTableFileBytes)
        fileError(path, QStringLiteral("is too large (%1 bytes, at most %2)")
                            .arg(size)
                            .arg(kMaxTableFileBytes));
    // The fixed SQLite header is 100 bytes long. The length is tested first in the condition
    // below, so a shorter file is refused before any offset into it is read.
    const QByteArray h = f.read(100);
    const auto* p = reinterpret_cast<const uchar*>(h.constData());
    if (h.size() < 100 || !h.startsWith(QByteArray("SQLite format 3\0", 16)) ||
        be32(p + 68) != kApplicationId)
        fileError(path, QStringLiteral("is not a Quillmere table file"));
    // The write and read format versions: 1 means rollback journal, 2 means WAL.
    if (p[18] != 1 || p[19] != 1)
        fileError(path, QStringLiteral("uses a journal mode that table files never use"));
    // The page size has two bytes, too few for 65536, which is therefore stored as 1. Zero,
    // anything below 512 and anything that is not a power of two are refused, so the modulo
    // further down never divides by zero. For example 4096 & 4095 is 0, while 5000 & 4999 is not.
    const quint32 pageSize = p[16] << 8 | p[17];
    const quint32 realPageSize = pageSize == 1 ? 65536 : pageSize;
    if (realPageSize < 512 || (realPageSize & (realPageSize - 1)) != 0)
        fileError(path, QStringLiteral("is damaged (bad page size)"));
    if (QFileInfo::exists(path + QStringLiteral("-journal")))
        return; // an interrupted save: SQLite rolls it back before reading
    // The page count at offset 28 counts only when the change counter (24) equals the counter
    // noted when the count was written (92). With 4096-byte pages and a count of 10 the file must
    // be exactly 40960 bytes. When the counters differ, only whole pages are required.
    const bool headerSizeValid = be32(p + 24) == be32(p + 92);
    if (size % realPageSize != 0 ||
        (headerSizeValid && qint64(be32(p + 28)) * realPageSize != size))
        fileError(path, QStringLiteral("is damaged (its size does not match its header)"));
}

// Must run before the first query on the connection, since the limits hold only for statements
// prepared after it. Besides files from outside, the read-only helpers and CheckTableFile use it
// too.
void harden(SqlDb& db)
{
    sqlite3* h = db.handle();
    sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_limit(h, SQLITE_LIMIT_LENGTH, kMaxValueBytes);
    sqlite3_limit(h, SQLITE_LIMIT_SQL_LENGTH, 1 << 20);
    // One more than the field limit, because readRows selects the row id in front of the fields.
    sqlite3_limit(h, SQLITE_LIMIT_COLUMN, kMaxFields + 1);
    sqlite3_limit(h, SQLITE_LIMIT_EXPR_DEPTH, 64);
    sqlite3_limit(h, SQLITE_LIMIT_COMPOUND_SELECT, 4);
    sqlite3_limit(h, SQLITE_LIMIT_VDBE_OP, 250000);
    sqlite3_limit(h, SQLITE_LIMIT_FUNCTION_ARG, 8);
    sqlite3_limit(h, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_limit(h, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 64);
    sqlite3_limit(h, SQLITE_LIMIT_VARIABLE_NUMBER, 16);
    sqlite3_limit(h, SQLITE_LIMIT_TRIGGER_DEPTH, 1);
    sqlite3_limit(h, SQLITE_LIMIT_WORKER_THREADS, 0);
    db.exec("PRAGMA cell_size_check=ON");
    // Without a mapping, a file cut short while it is read gives an SQLite error instead of a
    // fault signal in the process.
    db.exec("PRAGMA mmap_size=0");
}

// A sound file gives the single row "ok". The result is compared as a whole list, so no rows at
// all also counts as damage. At most three problems are kept, to bound the message for a badly
// broken file.
void quickCheck(SqlDb& db)
{
    SqlStmt check(db, QStringLiteral("PRAGMA quick_check"));
    QStringList problems;
    while (check.step() && problems.size() < 3)
        problems << check.columnText(0);
    if (problems != QStringList{QStringLiteral("ok")})
        fileError(db.path(),
                  QStringLiteral("is damaged: %1").arg(problems.join(QLatin1String("; "))));
}

// Returns the CREATE text of the data table after checking that nothing else is in the file.
QString checkSchema(SqlDb& db)
{
    SqlStmt s(db, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_schema"));
    std::map<QString, QString> tables;
    while (s.step()) {
        const QString type = s.columnText(0), name = s.columnText(1);
        const bool known = name == QLatin1String("meta") || name == QLatin1String("fields") ||
                           name == QLatin1String("data");
        // An index or trigger is refused by its type even when it bears one of the three names or
        // belongs to one of the tables.
        if (type != QLatin1String("table") || !known || s.columnText(2) != name)
            fileError(db.path(), QStringLiteral("holds an unexpected %1 '%2'").arg(type, name));
        tables[name] = s.columnText(3);
    }
    // Only the three known names can get into the map, so a size of 3 means that each is there.
    if (tables.size() != 3)
        fileError(db.path(), QStringLiteral("is not a Quillmere table file (tables are missing)"));
    // The stored CREATE text must match to the letter; another spelling of the same layout is
    // refused. The data table's text depends on the fields, so it is returned and compared in
    // readContents once those are known.
    if (tables[QStringLiteral("meta")] != QLatin1String(kCreateMeta) ||
        tables[QStringLiteral("fields")] != QLatin1String(kCreateFields))
        fileError(db.path(), QStringLiteral("is damaged (unexpected table layout)"));
    return tables[QStringLiteral("data")];
}

// Each flag starts false and is set only by a record of the right type and range, so a missing
// record and a wrong one end in the same error. Keys not named here, such as the caller's prefixed
// metadata, are passed over.
void readMeta(SqlDb& db, TableContents& c)
{
    SqlStmt s(db, QStringLiteral("SELECT key, value FROM meta"));
    bool format = false, version = false, nextId = false, index = false, nextRowid = false;
    while (s.step()) {
        const QString key = s.columnText(0);
        const int type = s.columnType(1);
        if (key == QLatin1String("format")) {
            format = type == SQLITE_TEXT && s.columnText(1) == QLatin1String(kFormatName);
        } else if (key == QLatin1String("version")) {
            // Another version throws at once with its own message, so the user is not told that
            // the file is damaged. A version that is not an integer falls through to the general
            // error at the end.
            if (type == SQLITE_INTEGER && s.columnInt(1) > kFormatVersion)
                fileError(db.path(),
                          QStringLiteral("was written by a newer version of the program"));
            if (type == SQLITE_INTEGER && s.columnInt(1) < kFormatVersion)
                fileError(db.path(),
                          QStringLiteral("was written by an older version of the program"));
            version = type == SQLITE_INTEGER && s.columnInt(1) == kFormatVersion;
        } else if (key == QLatin1String("next_id")) {
            c.nextId = s.columnInt(1);
            // One above INT32_MAX (2147483648) is allowed: it is the state of a table whose IDs
            // are all used up.
            nextId = type == SQLITE_INTEGER && c.nextId >= 1 && c.nextId <= qint64(INT32_MAX) + 1;
        } else if (key == QLatin1String("next_rowid")) {
            // Only checked, not kept: the next row id stays in the file and is not part of
            // TableContents.
            nextRowid = type == SQLITE_INTEGER && s.columnInt(1) >= 1;
        } else if (key == QLatin1String("index")) {
            c.indexFieldNames = s.columnText(1);
            index = type == SQLITE_TEXT && c.indexFieldNames.size() <= kMaxIndexText;
        }
    }
    if (!format || !version || !nextId || !index || !nextRowid)
        fileError(db.path(), QStringLiteral("is damaged (its format record is missing or wrong)"));
}

// The definitions come back in their stored order. This is the file's own view of its fields;
// readContents then checks the data table against it and chooseDefs compares it with the table's.
std::vector<TFieldDef> readFieldDefs(SqlDb& db)
{
    SqlStmt s(db, QStringLiteral("SELECT pos, name, type, size FROM fields ORDER BY pos"));
    std::vector<TFieldDef> defs;
    while (s.step()) {
        const auto type = typeFromName(s.columnText(2));
        // Positions must run 0, 1, 2 and so on, so a gap or a repeated position is refused. With
        // positions 0 and 2, the second row meets defs.size() == 1 and fails. The size is checked
        // against its range before it is narrowed to int.
        const bool sane = s.columnInt(0) == qint64(defs.size()) && s.columnType(1) == SQLITE_TEXT &&
                          type && s.columnType(3) == SQLITE_INTEGER &&
                          defs.size() < size_t(kMaxFields) && s.columnInt(3) >= 0 &&
                          s.columnInt(3) <= kMaxStringSize;
        if (!sane)
            fileError(db.path(), QStringLiteral("has unusable field definitions"));
        defs.push_back({s.columnText(1), *type, int(s.columnInt(3))});
    }
    if (defs.empty())
        fileError(db.path(), QStringLiteral("has no field definitions"));
    try {
        // The error of checkFieldDefs is thrown again through fileError, so that the message names
        // the file.
        checkFieldDefs(defs);
    } catch (const TableError& e) {
        fileError(db.path(), QStringLiteral("has unusable field definitions: %1").arg(e.what()));
    }
    return defs;
}

QString describe(const std::vector<TFieldDef>& defs)
{
    QStringList parts;
    for (const TFieldDef& d : defs)
        parts << QStringLiteral("%1 %2").arg(d.Name, typeName(d.DataType));
    return parts.join(QLatin1String(", "));
}

// The definitions the rows will follow: the table's own when it has them, else the file's.
std::vector<TFieldDef> chooseDefs(const QString& path, const std::vector<TFieldDef>& own,
                                  const std::vector<TFieldDef>& file, bool untrusted)
{
    if (own.empty())
        return file;
    // Our own file must have the same fields in the same order. The sizes of the lists are
    // compared first because std::equal walks the file's list for the length of own.
    if (!untrusted) {
        const bool same = own.size() == file.size() &&
                          std::equal(own.begin(), own.end(), file.begin(), sameNameAndType);
        if (!same)
            throwError(
                QStringLiteral("Table file %1 has the fields (%2) but the table expects (%3)")
                    .arg(path, describe(file), describe(own)));
        return own;
    }
    // A file from outside may hold more fields, in another order, as readRows selects by name. Own
    // fields (A, B) accept a file with (B, C, A), and C is never read.
    for (const TFieldDef& d : own) {
        const int pos = fieldPosition(file, d.Name);
        if (pos < 0)
            fileError(path, QStringLiteral("lacks the field '%1'").arg(d.Name));
        if (file[size_t(pos)].DataType != d.DataType)
            fileError(path,
                      QStringLiteral("has the field '%1' as %2, expected %3")
                          .arg(d.Name, typeName(file[size_t(pos)].DataType), typeName(d.DataType)));
    }
    return own;
}

// Two kinds of "nothing" come back: Value{} is a stored null, which is valid for every field type,
// while nullopt means that the stored kind or range does not fit the field. Callers treat nullopt
// as damage. SQLite columns do not enforce their types, so each value is checked here.
std::optional<Value> readValue(const TFieldDef& def, const SqlStmt& s, int col)
{
    const int type = s.columnType(col);
    if (type == SQLITE_NULL)
        return Value{};
    switch (def.DataType) {
    case FieldType::String:
        // Size comes from the definitions the rows follow, which for a file from outside are the
        // table's own and not the file's.
        return type == SQLITE_TEXT ? std::optional<Value>(cutText(s.columnText(col), def.Size))
                                   : std::nullopt;
    case FieldType::Memo:
        return type == SQLITE_TEXT ? std::optional<Value>(s.columnText(col)) : std::nullopt;
    case FieldType::DateTime:
        if (auto dt = type == SQLITE_TEXT ? dateTimeFromStorage(s.columnText(col)) : std::nullopt)
            return *dt;
        return std::nullopt;
    case FieldType::Graphic: {
        if (type != SQLITE_BLOB)
            return std::nullopt;
        QByteArray bytes = s.columnBlob(col);
        return isPng(bytes) ? std::optional<Value>(std::move(bytes)) : std::nullopt;
    }
    case FieldType::Float:
        // A whole number may be stored as an integer; 3 then reads as 3.0.
        return type == SQLITE_FLOAT || type == SQLITE_INTEGER
                   ? std::optional<Value>(s.columnDouble(col))
                   : std::nullopt;
    case FieldType::Boolean:
        if (type == SQLITE_INTEGER && (s.columnInt(col) == 0 || s.columnInt(col) == 1))
            return Value(s.columnInt(col) == 1);
        return std::nullopt;
    case FieldType::LargeInt:
        return type == SQLITE_INTEGER ? std::optional<Value>(s.columnInt(col)) : std::nullopt;
    default: {
        // The remaining integer types are held as qint64 but must fit 32 bits: 2147483647 passes,
        // 2147483648 is damage.
        const qint64 v = s.columnInt(col);
        if (type == SQLITE_INTEGER && v >= INT32_MIN && v <= INT32_MAX)
            return Value(v);
        return std::nullopt;
    }
    }
}

// Lazy reads ask only for the kind of a picture column: typeof() does not read the blob.
QString selectedColumns(const std::vector<TFieldDef>& defs, bool lazy)
{
    // The order of defs is kept, since readRows matches columns to fields by position alone.
    QStringList columns;
    for (const TFieldDef& d : defs)
        columns << (lazy && d.DataType == FieldType::Graphic
                        ? QStringLiteral("typeof(%1)").arg(sqlName(d.Name))
                        : sqlName(d.Name));
    return columns.join(QLatin1String(", "));
}

// The counterpart of readValue for typeof() columns. A blob becomes a placeholder without a look
// at its bytes, so whether it is a PNG is only found out when the picture is fetched.
std::optional<Value> readPictureKind(const SqlStmt& s, int col)
{
    const QString kind = s.columnText(col);
    if (kind == QLatin1String("null"))
        return Value{};
    if (kind == QLatin1String("blob"))
        return Value(PictureNotLoaded{});
    return std::nullopt;
}

// Appends to c.rows as it goes. A wrong value throws and leaves c half filled, so the caller must
// drop it then.
void readRows(SqlDb& db, const std::vector<TFieldDef>& defs, bool lazy, TableContents& c)
{
    SqlStmt s(db, QStringLiteral("SELECT rowid, %1 FROM data ORDER BY rowid")
                      .arg(selectedColumns(defs, lazy)));
    qint64 seq = 0;
    while (s.step()) {
        auto row = std::make_unique<Row>();
        row->rowid = s.columnInt(0);
        // Counts from 1 in row id order. The error text below uses this count, not the row id, and
        // the two differ once rows have been deleted.
        row->seq = ++seq;
        row->values.reserve(defs.size());
        for (size_t i = 0; i < defs.size(); ++i) {
            // Column 0 is the row id, so field i is in column i + 1.
            auto v = lazy && defs[i].DataType == FieldType::Graphic
                         ? readPictureKind(s, int(i) + 1)
                         : readValue(defs[i], s, int(i) + 1);
            if (!v)
                fileError(db.path(), QStringLiteral("is damaged: row %1 holds a wrong value in "
                                                    "field '%2'")
                                         .arg(seq)
                                         .arg(defs[i].Name));
            // Raises the recorded next ID above any ID found in the rows: with next_id 5 and a row
            // holding 9 it becomes 10. IDs were checked to fit 32 bits, so adding 1 cannot
            // overflow qint64. readMeta must have run before, as it would overwrite the result.
            if (defs[i].DataType == FieldType::AutoInc && !isNull(*v))
                c.nextId = std::max(c.nextId, std::get<qint64>(*v) + 1);
            row->values.push_back(std::move(*v));
        }
        c.rows.push_back(std::move(row));
    }
}

// Each step relies on the one before: the schema check proves that the tables exist as expected,
// the stored definitions then prove the data table's layout, and only after that are rows read
// with the chosen definitions.
TableContents readContents(SqlDb& db, const std::vector<TFieldDef>& own, bool untrusted, bool lazy)
{
    // One transaction around all the queries, so that schema, metadata and rows come from the same
    // state of the file even when another connection saves meanwhile.
    db.exec("BEGIN");
    TableContents c;
    const QString dataSql = checkSchema(db);
    readMeta(db, c);
    const std::vector<TFieldDef> fileDefs = readFieldDefs(db);
    // Builds the CREATE text that these definitions should give and compares it with the stored
    // one, so an extra or differently declared column is found here.
    if (dataSql != createDataSql(fileDefs))
        fileError(db.path(), QStringLiteral("is damaged (its data table does not match its field "
                                            "definitions)"));
    c.defs = chooseDefs(db.path(), own, fileDefs, untrusted);
    try {
        // Called for its exception only; the positions are not used. In our own file an unknown
        // index field is damage. A file from outside may be indexed on a field the table does not
        // have, so there the index is just dropped.
        fieldPositions(c.defs, c.indexFieldNames);
    } catch (const TableError&) {
        if (!untrusted)
            fileError(db.path(), QStringLiteral("is damaged (its index names unknown fields)"));
        c.indexFieldNames.clear();
    }
    readRows(db, c.defs, lazy, c);
    db.exec("COMMIT");
    return c;
}

// A stored blob read straight into its bytes (one copy), or none when the row holds no blob or
// text there. A value that is not a PNG is damage.
std::optional<QByteArray> readBlob(SqlDb& db, const TFieldDef& def, qint64 rowid)
{
    sqlite3_blob* blob = nullptr;
    // Opening fails when the row is gone or the value is null or a number, but also on other
    // errors. All of them return none, and fetchPicture finds out which it was with a SELECT.
    const int rc = sqlite3_blob_open(db.handle(), "main", "data", def.Name.toUtf8().constData(),
                                     rowid, 0, &blob);
    if (rc != SQLITE_OK) {
        sqlite3_blob_close(blob);
        return std::nullopt;
    }
    // The buffer may start uninitialized because the read either fills all of it or fails, and
    // then it is not returned.
    QByteArray bytes(sqlite3_blob_bytes(blob), Qt::Uninitialized);
    const int read = sqlite3_blob_read(blob, bytes.data(), int(bytes.size()), 0);
    // Closed before the result is examined, as both error paths below throw and would leave the
    // handle open.
    sqlite3_blob_close(blob);
    if (read != SQLITE_OK)
        db.fail(QStringLiteral("Cannot read table file"));
    if (!isPng(bytes))
        fileError(
            db.path(),
            QStringLiteral("is damaged: a row holds a wrong value in field '%1'").arg(def.Name));
    return bytes;
}

} // namespace

// Device and inode together tell whether a path still names the same file after a rename put
// another one there. The result is empty when the path cannot be examined, and an empty result
// compares unequal to any identity.
std::optional<FileIdentity> identityOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity{quint64(st.st_dev), quint64(st.st_ino)};
}

// The header is checked before SQLite opens the file, and the connection's settings are in place
// before the first table query.
TableContents readTableFile(const QString& path, const std::vector<TFieldDef>& own, bool untrusted,
                            std::unique_ptr<TableConnection>* keep)
{
    if (untrusted && own.empty())
        throwError(QStringLiteral("Table file %1 is from outside and can only be read by a table "
                                  "with field definitions of its own")
                       .arg(path));
    // A link would make every later write land elsewhere than the file that was checked.
    if (!untrusted && QFileInfo(path).isSymLink())
        fileError(path, QStringLiteral("is a symbolic link; a table file must be a plain file"));
    checkHeader(path, untrusted ? Size::Capped : Size::Any);
    auto db =
        std::make_unique<SqlDb>(path, untrusted ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
    if (untrusted) {
        harden(*db);
        quickCheck(*db);
    } else {
        useOwnFileSettings(*db);
    }
    // A file from outside is never read lazily: even when keep is given, its pictures are loaded
    // and checked here and *keep is left as it was.
    const bool lazy = keep && !untrusted;
    // A field after a picture is reached through the picture's pages; mapped, reaching it
    // copies nothing. Unmapped after, so the pages read do not stay with the process.
    if (lazy)
        db->exec(
            QStringLiteral("PRAGMA mmap_size=%1").arg(QFileInfo(path).size()).toUtf8().constData());
    TableContents c = readContents(*db, own, untrusted, lazy);
    if (lazy)
        db->exec("PRAGMA mmap_size=0");
    // The connection moves to the table object, so db must not be used after this. Its mapping was
    // switched off just above, which agrees with mapped_ starting as false in TableConnection.
    if (lazy) {
        const auto id = identityOf(path);
        if (!id)
            fileError(path, QStringLiteral("disappeared while it was read"));
        *keep = std::make_unique<TableConnection>(std::move(db), c.defs, *id);
    }
    return c;
}

// Tries the direct blob read first and asks with a SELECT only when that gives nothing, to tell a
// deleted row and a null apart from a value of a wrong kind.
Value TableConnection::fetchPicture(qint64 rowid, size_t col)
{
    const TFieldDef& def = defs_.at(col);
    // After the file was replaced this connection reads the old file, which still holds the rows
    // as loaded; but SQLite would take a journal beside the path, which then belongs to the new
    // file, for its own and roll it back into the old one.
    const QString& path = db_->path();
    if (!stillAt(path) && QFileInfo::exists(path + QStringLiteral("-journal")))
        fileError(path, QStringLiteral("was replaced and is being written; its pictures cannot be "
                                       "read now"));
    // Zero bytes only makes sure that the mapping is on. The bytes read are counted after the blob
    // was copied out, so dropping the mapping then cannot pull memory from under the result.
    mapWhileReading(0);
    if (std::optional<QByteArray> bytes = readBlob(*db_, def, rowid)) {
        mapWhileReading(bytes->size());
        return std::move(*bytes);
    }
    // No picture there, or a value of another kind.
    SqlStmt s(*db_, QStringLiteral("SELECT %1 FROM data WHERE rowid = ?1").arg(sqlName(def.Name)));
    s.bindInt(1, rowid);
    if (!s.step())
        return Value{}; // deleted since it was loaded
    auto v = readValue(def, s, 0);
    if (!v)
        fileError(
            db_->path(),
            QStringLiteral("is damaged: a row holds a wrong value in field '%1'").arg(def.Name));
    return std::move(*v);
}

// Called before a read with 0 and after it with the number of bytes. The limit is 64 MB: with
// three pictures of 30 MB the count goes 30, 60, 90, and the mapping is dropped after the third.
// The count restarts at 0 and the next fetch maps again.
void TableConnection::mapWhileReading(qint64 justRead)
{
    constexpr qint64 kMappedBytes = 64 << 20;
    readWhileMapped_ += justRead;
    if (!mapped_) {
        db_->exec("PRAGMA mmap_size=1099511627776"); // SQLite keeps it within its own limit
        mapped_ = true;
    } else if (readWhileMapped_ > kMappedBytes) {
        db_->exec("PRAGMA mmap_size=0");
        mapped_ = false;
        readWhileMapped_ = 0;
    }
}

// The value cap is the same as in harden, so a value too long to be read under those limits cannot
// be written through this connection either.
void useOwnFileSettings(SqlDb& db)
{
    sqlite3_busy_timeout(db.handle(), kBusyTimeoutMs);
    sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_limit(db.handle(), SQLITE_LIMIT_LENGTH, kMaxValueBytes);
}

// All or nothing: an error part way also discards the records already collected. The keys are
// returned with their prefix still on.
std::vector<std::pair<QString, QString>> userMetadataInFile(const QString& path)
{
    std::vector<std::pair<QString, QString>> records;
    try {
        if (!QFileInfo(path).isFile())
            return records;
        checkHeader(path, Size::Any);
        SqlDb db(path, SQLITE_OPEN_READONLY);
        harden(db);
        // Comparing the first characters, rather than using LIKE, matches the prefix exactly, with
        // no wildcards and with regard to case.
        SqlStmt s(db, QStringLiteral("SELECT key, value FROM meta WHERE substr(key, 1, %1) = ?1 "
                                     "AND typeof(value) = 'text'")
                          .arg(qstrlen(kUserMetaPrefix)));
        s.bindText(1, QString::fromLatin1(kUserMetaPrefix));
        while (s.step())
            records.emplace_back(s.columnText(0), s.columnText(1));
    } catch (const TableError&) {
        records.clear();
    }
    return records;
}

// Valid IDs start at 1, so 0 cannot be mistaken for a recorded one. A missing file gives 0
// silently; a file that is there but cannot be read gives 0 with a warning in the log.
qint64 nextIdInFile(const QString& path)
{
    try {
        if (!QFileInfo(path).isFile())
            return 0;
        checkHeader(path, Size::Any);
        SqlDb db(path, SQLITE_OPEN_READONLY);
        harden(db);
        SqlStmt s(db, QStringLiteral("SELECT value FROM meta WHERE key = 'next_id'"));
        return s.step() && s.columnType(0) == SQLITE_INTEGER ? s.columnInt(0) : 0;
    } catch (const TableError& e) {
        qCWarning(lcTable) << "reading the next ID of" << path
                           << "failed; starting from 0:" << e.what();
        return 0;
    }
}

// --- pictures read on any thread ---

namespace {

// A connection kept by one thread. It is found again by path and identity together, so after a
// file is replaced, locations from the old and the new file do not share a reader.
struct ThreadReader {
    QString path;
    FileIdentity identity;
    std::unique_ptr<SqlDb> db;
};

// A few files at once at most (the item table, now and then a second one).
constexpr size_t kReadersPerThread = 4;

// One list per thread. The connections are opened with SQLITE_OPEN_NOMUTEX, so SQLite does no
// locking on them and they must not be passed to another thread.
thread_local std::vector<ThreadReader> readers;

// The reference stays good when the list moves its entries, because the connection itself is on
// the heap. It ends when a later call on the same thread drops that entry.
SqlDb& readerFor(const PictureLocation& loc)
{
    for (auto& r : readers)
        if (r.path == loc.path && r.identity == loc.identity)
            return *r.db;
    auto db = std::make_unique<SqlDb>(loc.path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
    // The file is open now: when the path still names the loaded file, this connection reads
    // it for good, because the loading table keeps it open and its inode cannot be reused.
    if (identityOf(loc.path) != loc.identity)
        fileError(loc.path, QStringLiteral("was replaced since it was loaded; its pictures are "
                                           "read again when the list is shown anew"));
    sqlite3_busy_timeout(db->handle(), kBusyTimeoutMs);
    sqlite3_db_config(db->handle(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db->handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_limit(db->handle(), SQLITE_LIMIT_LENGTH, kMaxValueBytes);
    // Pictures are read once each; a large page cache per thread would only hold memory.
    db->exec("PRAGMA cache_size=-256");
    // The reader opened first goes, however recently it was used: a fifth file closes the first.
    if (readers.size() >= kReadersPerThread)
        readers.erase(readers.begin());
    readers.push_back({loc.path, loc.identity, std::move(db)});
    return *readers.back().db;
}

// Pieces read from a picture: the first one small, as a reader may only want its header.
constexpr int kFirstPieceBytes = 4096;
constexpr int kPieceBytes = 16 * 1024;

// Lets a unique_ptr close the blob on each way out of the read: the end, a sink that stops early,
// or an exception.
struct BlobCloser {
    void operator()(sqlite3_blob* blob) const { sqlite3_blob_close(blob); }
};

[[noreturn]] void wrongPicture(const PictureLocation& loc)
{
    fileError(
        loc.path,
        QStringLiteral("is damaged: a row holds a wrong value in field '%1'").arg(loc.def.Name));
}

} // namespace

// Hands the picture to sink in pieces, so it is never whole in memory here. When there is no
// picture the sink is not called at all. An error in a later piece throws after the sink has
// already received the earlier ones.
void readPictureOnThisThread(const PictureLocation& loc, qint64 rowid,
                             const TClientDataSet::PictureSink& sink)
{
    SqlDb& db = readerFor(loc);
    // A journal beside a path that names another file now belongs to that file; SQLite would
    // take it for this one's.
    if (identityOf(loc.path) != loc.identity &&
        QFileInfo::exists(loc.path + QStringLiteral("-journal")))
        fileError(loc.path, QStringLiteral("was replaced and is being written; its pictures "
                                           "cannot be read now"));
    // Incremental blob reading touches only the pages of the bytes read.
    sqlite3_blob* opened = nullptr;
    if (sqlite3_blob_open(db.handle(), "main", "data", loc.def.Name.toUtf8().constData(), rowid, 0,
                          &opened) != SQLITE_OK) {
        // Taken now, because the SELECT below replaces the connection's error message.
        const QString why = QString::fromUtf8(sqlite3_errmsg(db.handle()));
        sqlite3_blob_close(opened);
        // A row gone, or one without a picture, has none to give; a value of another kind is
        // damage.
        SqlStmt s(db, QStringLiteral("SELECT typeof(%1) FROM data WHERE rowid = ?1")
                          .arg(sqlName(loc.def.Name)));
        s.bindInt(1, rowid);
        // The row is stepped to before its column is read, so a missing row returns without
        // touching a column.
        if (!s.step() || s.columnText(0) == QLatin1String("null"))
            return;
        if (s.columnText(0) != QLatin1String("blob"))
            wrongPicture(loc);
        fileError(loc.path, QStringLiteral("cannot be read: %1").arg(why));
    }
    // While the blob is open the connection holds a read lock, so the pieces belong to one state
    // of the file. A writer cannot finish its commit until then, so the sink should not linger.
    const std::unique_ptr<sqlite3_blob, BlobCloser> blob(opened);
    const int size = sqlite3_blob_bytes(blob.get());
    // An empty blob would skip the loop, and with it the PNG check, and pass for a missing
    // picture.
    if (size == 0)
        wrongPicture(loc);
    QByteArray piece;
    // A picture of 40000 bytes arrives as 4096, 16384, 16384 and 3136 bytes.
    for (int at = 0; at < size;) {
        piece.resize(std::min(size - at, at == 0 ? kFirstPieceBytes : kPieceBytes));
        if (sqlite3_blob_read(blob.get(), piece.data(), int(piece.size()), at) != SQLITE_OK)
            db.fail(QStringLiteral("Cannot read table file"));
        // Checked on the first piece before the sink sees it, so bytes that are not a PNG are
        // never handed on.
        if (at == 0 && !isPng(piece))
            wrongPicture(loc);
        at += int(piece.size());
        if (!sink(piece.constData(), piece.size()))
            return;
    }
}

} // namespace platform::detail

namespace platform {

// Returns nothing and throws at the first thing wrong. The origin decides only the size cap; the
// limits of harden and the quick_check apply to our own files too.
void CheckTableFile(const QString& path, const std::vector<TFieldDef>& expected, TableOrigin origin)
{
    using namespace detail;
    if (expected.empty())
        throwError(QStringLiteral("Table file %1 cannot be checked without the fields it must "
                                  "hold")
                       .arg(path));
    if (QFileInfo(path).isSymLink())
        fileError(path, QStringLiteral("is a symbolic link; a table file must be a plain file"));
    checkHeader(path, origin == TableOrigin::Outside ? Size::Capped : Size::Any);
    SqlDb db(path, SQLITE_OPEN_READONLY);
    harden(db);
    quickCheck(db);
    // Read as our own file (the exact fields, a valid index) without fetching pictures.
    readContents(db, expected, false, true);
}

// Returns a null string when the key is absent or its value is not text. Unlike
// userMetadataInFile, it throws when the file itself cannot be read.
QString TableFileMetadata(const QString& path, const QString& key)
{
    using namespace detail;
    checkHeader(path, Size::Any);
    SqlDb db(path, SQLITE_OPEN_READONLY);
    harden(db);
    SqlStmt s(db, QStringLiteral("SELECT value FROM meta WHERE key = ?1"));
    // The prefix keeps the caller's keys apart from the table's own records: asking for "index"
    // does not return the index field list.
    s.bindText(1, QString::fromLatin1(kUserMetaPrefix) + key);
    return s.step() && s.columnType(0) == SQLITE_TEXT ? s.columnText(0) : QString();
}

// Changes the one record in place, without rewriting the table. The file must already exist and
// pass the header check; none is created.
void SetTableFileMetadata(const QString& path, const QString& key, const QString& value)
{
    using namespace detail;
    if (QFileInfo(path).isSymLink())
        fileError(path, QStringLiteral("is a symbolic link; a table file must be a plain file"));
    checkHeader(path, Size::Any);
    SqlDb db(path, SQLITE_OPEN_READWRITE);
    useOwnFileSettings(db);
    {
        // The prefix is added here as well, so no key can overwrite next_id or another of the
        // table's own records. The block ends the statement before close(), as SQLite does not
        // close a connection that still has open statements.
        SqlStmt s(db, QStringLiteral("INSERT OR REPLACE INTO meta(key, value) VALUES(?1, ?2)"));
        s.bindText(1, QString::fromLatin1(kUserMetaPrefix) + key);
        s.bindText(2, value);
        s.step();
    }
    db.close();
}

} // namespace platform
