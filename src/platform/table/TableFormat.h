#pragma once

// Constants and schema text of the table file format, shared by its reader and writer.

#include "platform/table/ClientDataSet.h"

#include <QString>

#include <vector>

namespace platform::detail {

constexpr quint32 kApplicationId = 0x514D5442; // "QMTB" in the SQLite header
// 2: row ids are never reused (meta "next_rowid"), so a row id names one row for the file's life.
constexpr int kFormatVersion = 2;
constexpr int kPageSize = 16384;
// A file from outside larger than this is refused with a clear error before SQLite reads it;
// our own files grow with the user's albums.
constexpr qint64 kMaxTableFileBytes = qint64(1) << 30;
// Any value, in any table file.
constexpr int kMaxValueBytes = 256 << 20;
constexpr int kMaxIndexText = 4096;
constexpr int kBusyTimeoutMs = 10000;

inline const char* const kFormatName = "quillmere-table";
// Meta keys of the caller's own metadata (TableFileMetadata) carry this prefix.
inline const char* const kUserMetaPrefix = "user:";
inline const char* const kCreateMeta =
    "CREATE TABLE meta(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";
inline const char* const kCreateFields = "CREATE TABLE fields(pos INTEGER PRIMARY KEY, name TEXT "
                                         "NOT NULL, type TEXT NOT NULL, size INTEGER NOT NULL)";

// The exact CREATE statement of the data table for these definitions.
QString createDataSql(const std::vector<TFieldDef>& defs);
// Comma-separated quoted column names.
QString columnList(const std::vector<TFieldDef>& defs);

} // namespace platform::detail
