#pragma once

// Table files as files: proving one is ours, and a few texts of the caller's own kept inside it.

#include "platform/table/ClientDataSet.h"

#include <QString>

#include <vector>

namespace platform {

enum class TableOrigin {
    Outside, // a peer's, a package's, a backup's: size-capped
    Own,     // one of our own tables (its decrypted copy): as large as the albums it holds
};

// Proves path a table file of ours holding exactly these fields, reading it as a file from
// outside: read-only, the header, application id and (for files from outside) size cap,
// SQLite's quick check, the schema and every row's values (of pictures only their kind).
// Throws TableError naming the path and the fault; never writes.
void CheckTableFile(const QString& path, const std::vector<TFieldDef>& expected,
                    TableOrigin origin = TableOrigin::Outside);

// Small texts by key, stored inside a table file and kept by every later save of it, whole or
// incremental, by any table object. A missing key reads as empty. Both throw TableError when
// path is not a readable table file.
QString TableFileMetadata(const QString& path, const QString& key);
void SetTableFileMetadata(const QString& path, const QString& key, const QString& value);

} // namespace platform
