#pragma once

// The tag of an encrypted table file: HMAC-SHA256 of the ".enc" file's bytes, keyed from the
// key it was encrypted with, kept beside it as "<name>.enc.tag" (64 hex digits and a newline),
// so the ".enc" itself stays what `openssl enc -d` reads. CBC has no check of its own: a few
// flipped bytes in the middle change a row's text and still pass every check of the table
// file. By hand, with the key's 32 hex digits:
//   printf 'Quillmere .enc tag' | openssl dgst -sha256 -mac HMAC -macopt hexkey:<key>
// gives the tag key, and
//   openssl dgst -sha256 -mac HMAC -macopt hexkey:<tag key> MediaD.cds.enc
// gives what "MediaD.cds.enc.tag" holds.

#include <QByteArray>
#include <QString>

#include <optional>

namespace encryption {

// "<encPath>.tag"
QString tagPathOf(const QString& encPath);

// The tag (64 lowercase hex digits) of the file at path for key, the 16-character key text
// the file was encrypted with. Throws platform::os::FileError when the file cannot be read.
QByteArray encryptedCopyTag(const QString& path, const QString& key);

// What the tag file beside encPath holds: nothing when there is none (a ".enc" of an older
// version or of openssl), else its text without the line end; a file that is not a tag reads
// as what it holds, which then matches no key. Throws platform::os::FileError when it exists
// and cannot be read, or is a symbolic link.
std::optional<QByteArray> storedTag(const QString& encPath);

} // namespace encryption
