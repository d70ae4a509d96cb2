/*
 * Keeps table files encrypted between runs: prepareForOpen puts a checked plain file in place at
 * the start, and encryptAtExit turns plain files back into ".enc" copies and deletes them. Two
 * records tie these together. The map seen_ notes which encrypted copies proved readable in this
 * run, and encryptAtExit replaces an existing copy only if it did. The fingerprint metadata inside
 * a plain file names the encrypted copies that hold it, which tells a later start whether the
 * plain file or the ".enc" is to be opened. New contents are built in temporary files and
 * committed only once complete.
 */
#include "encryption/EncryptedTableFiles.h"

#include "encryption/EncryptedCopyTag.h"
#include "platform/os/AtomicFile.h"
#include "platform/table/TableFiles.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace encryption {

namespace {

// Gives the keys of seen_ one form, so a relative and an absolute path to the same file find the
// same entry.
QString absolute(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

[[noreturn]] void refuseLink(const QString& path)
{
    throw std::runtime_error(QStringLiteral("The table file \"%1\" is a symbolic link. Table "
                                            "files must be plain files; it was not opened.")
                                 .arg(path)
                                 .toStdString());
}

// The metadata is a list separated by spaces, as writeEncryptedCopy may store two fingerprints; a
// plain file marked "A B" descends from both A and B. Whole entries are compared, not parts of the
// text.
bool descends(const QString& plainPath, const QString& fingerprint)
{
    try {
        return platform::TableFileMetadata(
                   plainPath, QString::fromLatin1(EncryptedTableFiles::kFingerprintKey))
            .split(QLatin1Char(' '), Qt::SkipEmptyParts)
            .contains(fingerprint);
    } catch (const std::exception&) {
        return false; // not a readable table file: it cannot win over the ".enc"
    }
}

// "<folder>/MediaD-kept-20261217-024501.cds", not taken yet.
QString keptName(const QString& plainPath)
{
    const QFileInfo info(plainPath);
    const QString stem = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = info.dir().filePath(stem + QStringLiteral("-kept-") + stamp + suffix);
    // A second file kept within the same second gets "-2", the next "-3". Links are tested as well
    // because exists() is false for a dangling one, whose name is taken all the same.
    for (int n = 2; QFileInfo(candidate).exists() || QFileInfo(candidate).isSymLink(); ++n)
        candidate = info.dir().filePath(stem + QStringLiteral("-kept-") + stamp +
                                        QStringLiteral("-%1").arg(n) + suffix);
    return candidate;
}

} // namespace

QString fileFingerprint(const QString& path)
{
    // Every ".enc" we write starts with a fresh random IV, so its size, head and tail name one
    // encryption; hashing a whole catalogue of a gigabyte would double the start-up's reading.
    constexpr qint64 kEdge = 32;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw platform::os::FileError(
            platform::os::fileErrorText("Cannot open", path, in.errorString()).toStdString());
    const qint64 size = in.size();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray::number(size) + ':');
    QByteArray head = in.read(kEdge), tail;
    // A 100-byte file gives bytes 0 to 31 and 68 to 99. At 64 bytes or fewer the two edges would
    // meet or overlap, so the rest is read instead: 50 bytes give 32 and then 18, the whole file.
    if (size > 2 * kEdge && in.seek(size - kEdge))
        tail = in.read(kEdge);
    else
        tail = in.readAll();
    // A head shorter than the size promised means the read went wrong; an empty file passes, since
    // 0 bytes are then expected.
    if (head.size() != qMin(size, kEdge) || in.error() != QFileDevice::NoError)
        throw platform::os::FileError(
            platform::os::fileErrorText("Cannot read", path, in.errorString()).toStdString());
    hash.addData(head);
    hash.addData(tail);
    return QString::fromLatin1(hash.result().toHex());
}

EncryptedTableFiles::EncryptedTableFiles(TAESEncryption& cipher, CatalogueKeyring& keys)
    : cipher_(cipher), keys_(keys)
{
}

QString EncryptedTableFiles::encryptedPathOf(const QString& plainPath)
{
    return plainPath + QStringLiteral(".enc");
}

QStringList EncryptedTableFiles::takeNotices()
{
    // The list is emptied as it is handed over, so each notice is delivered once.
    return std::exchange(notices_, {});
}

// ReadOk may still turn into Failed, but Failed stays for the rest of the run. encryptAtExit
// relies on this when it decides whether a copy may be replaced.
void EncryptedTableFiles::remember(const QString& encPath, EncState state)
{
    const QString key = absolute(encPath);
    const auto it = seen_.constFind(key);
    if (it != seen_.cend() && *it == EncState::Failed)
        return; // a copy that failed once is never overwritten in this run
    seen_.insert(key, state);
}

// Decides which of the two files is the catalogue. Without a ".enc" it is the plain file, if there
// is one; without a plain file the ".enc" is decrypted. With both, a plain file that descends from
// the ".enc" is opened as it is, because it may hold newer changes, and one that does not gives
// way to the ".enc" when encryption is on. Links are refused first, since exists() would look
// through them.
EncryptedTableFiles::OpenSource
EncryptedTableFiles::prepareForOpen(const QString& plainPath, bool encryptionOn,
                                    const std::vector<platform::TFieldDef>& expected)
{
    const QString encPath = encryptedPathOf(plainPath);
    const QFileInfo plain(plainPath);
    const QFileInfo enc(encPath);
    if (plain.isSymLink())
        refuseLink(plainPath);
    if (enc.isSymLink())
        refuseLink(encPath);
    if (!enc.exists())
        return plain.exists() ? OpenSource::Plain : OpenSource::Missing;

    // Taken before decrypting: tryKey stores this value in the new plain file, where descends()
    // looks for it at a later start.
    const QString fingerprint = fileFingerprint(encPath);
    if (plain.exists()) {
        if (descends(plainPath, fingerprint)) {
            remember(encPath, EncState::ReadOk); // proven when the plain file was made from it
            return OpenSource::Plain;
        }
        // With encryption off a plain file of its own is the catalogue; the ".enc" stays alone.
        if (!encryptionOn)
            return OpenSource::Plain;
        QString kept;
        // The rename is passed in as a callback so that it runs only after the decrypted copy has
        // passed its checks. With a wrong key or a damaged ".enc" the plain file therefore keeps
        // its name. The callback also fills kept, which the notice below needs.
        decryptProven(plainPath, encPath, expected, fingerprint, [&] {
            kept = keptName(plainPath);
            if (std::rename(QFile::encodeName(plainPath).constData(),
                            QFile::encodeName(kept).constData()) != 0)
                throw platform::os::FileError(
                    platform::os::fileErrorText("Cannot rename", plainPath,
                                                QString::fromLocal8Bit(std::strerror(errno)))
                        .toStdString());
        });
        notices_ << QStringLiteral("The table file \"%1\" does not come from its encrypted copy "
                                   "\"%2\". The encrypted copy was opened; the other file is "
                                   "kept as \"%3\".")
                        .arg(plainPath, encPath, kept);
        return OpenSource::Conflict;
    }
    // The only copy is opened also with encryption off (the next exit then stores it plain).
    decryptProven(plainPath, encPath, expected, fingerprint, {});
    return OpenSource::Decrypted;
}

// Returns only when the decrypted file is in place at plainPath; every other outcome marks the
// copy Failed and throws. The keys are tried in the keyring's order. For a tagged file written
// with the second key, the first key's tag differs and is skipped without decrypting, then the
// second matches and is tried. Without a tag file, a key is judged by decryption and the table
// check alone.
void EncryptedTableFiles::decryptProven(const QString& plainPath, const QString& encPath,
                                        const std::vector<platform::TFieldDef>& expected,
                                        const QString& fingerprint,
                                        const std::function<void()>& beforeCommit)
{
    QString failure;
    try {
        const std::optional<QByteArray> tag = storedTag(encPath);
        for (const QString& key : keys_.decryptionKeys()) {
            QString why;
            if (tag && encryptedCopyTag(encPath, key) != *tag) {
                // Changed bytes in the middle of a CBC file still decrypt; only the tag shows it.
                if (failure.isEmpty())
                    failure =
                        QStringLiteral("its tag \"%1\" does not match it").arg(tagPathOf(encPath));
                continue;
            }
            if (tryKey(key, plainPath, encPath, expected, fingerprint, beforeCommit, &why)) {
                remember(encPath, EncState::ReadOk);
                return;
            }
            if (failure.isEmpty())
                failure = why; // the first key's reason tells the most
        }
    } catch (const std::exception& e) {
        // Reached by errors that no other key would cure, such as an unreadable tag file or a
        // failed rename in beforeCommit; the remaining keys are not tried.
        failure = QString::fromUtf8(e.what());
    }
    remember(encPath, EncState::Failed);
    throw std::runtime_error(
        QStringLiteral("The encrypted file \"%1\" could not be read: it was written with another "
                       "key or is damaged (%2). It and \"%3\" are kept as they were, and the "
                       "encrypted file is not written over in this run.")
            .arg(encPath, failure.isEmpty() ? QStringLiteral("no key") : failure, plainPath)
            .toStdString());
}

// Decrypts into a temporary file, so plainPath is untouched until the commit. A failure up to and
// including the table check returns false with its reason in failure, which must not be null, and
// the caller goes on to the next key. Exceptions from beforeCommit and commit() pass through, as
// they say nothing about the key.
bool EncryptedTableFiles::tryKey(const QString& key, const QString& plainPath,
                                 const QString& encPath,
                                 const std::vector<platform::TFieldDef>& expected,
                                 const QString& fingerprint,
                                 const std::function<void()>& beforeCommit, QString* failure)
{
    platform::os::AtomicFile out(plainPath, 0600);
    try {
        cipher_.setKey(key);
        QFile in(encPath);
        if (!in.open(QIODevice::ReadOnly))
            throw platform::os::FileError(
                platform::os::fileErrorText("Cannot open", encPath, in.errorString())
                    .toStdString());
        out.open();
        cipher_.DecryptStream(in, out.device());
        // The check below opens the file by its path and would miss bytes still in this device's
        // buffer.
        if (!out.device().flush())
            throw platform::os::FileError(
                platform::os::fileErrorText("Cannot write", plainPath, out.device().errorString())
                    .toStdString());
        // Our own table, encrypted with our key: as large as the albums it holds.
        platform::CheckTableFile(out.temporaryPath(), expected, platform::TableOrigin::Own);
        // Marked before the commit, so the file never appears at plainPath without the fingerprint
        // of its source.
        platform::SetTableFileMetadata(out.temporaryPath(), QString::fromLatin1(kFingerprintKey),
                                       fingerprint);
    } catch (const std::exception& e) {
        *failure = QString::fromUtf8(e.what());
        // The temporary file is about to be discarded, so its name would mean nothing in the
        // message.
        if (!out.temporaryPath().isEmpty())
            failure->replace(out.temporaryPath(), QStringLiteral("the decrypted copy"));
        out.discard();
        return false;
    }
    // The old plain file has to move away before the commit takes its name. A run that stops
    // between the two leaves no plain file, and the next start simply decrypts the ".enc" again.
    if (beforeCommit)
        beforeCommit();
    out.commit();
    return true;
}

// Each path is handled on its own: a failure is listed in leftPlain with its reason and the loop
// goes on. Empty paths and files that do not exist appear in neither list.
EncryptedTableFiles::ExitResult EncryptedTableFiles::encryptAtExit(const QStringList& plainPaths)
{
    ExitResult result;
    QString key, keyFailure;
    for (const QString& plainPath : plainPaths) {
        if (plainPath.isEmpty())
            continue;
        const QFileInfo plain(plainPath);
        if (plain.isSymLink()) { // deleting it would leave its target in plain text
            result.leftPlain << plainPath + QStringLiteral(": it is a symbolic link");
            continue;
        }
        if (!plain.isFile())
            continue;
        const QString encPath = encryptedPathOf(plainPath);
        const auto state = seen_.constFind(absolute(encPath));
        // An existing copy may hold the only good data, so it is replaced only after it was read
        // in this run. This also covers a plain file opened beside an unrelated ".enc" with
        // encryption off, because prepareForOpen remembers nothing in that case. Where no copy
        // exists yet, nothing can be lost and the file goes on to be encrypted.
        if (QFileInfo::exists(encPath) && (state == seen_.cend() || *state != EncState::ReadOk)) {
            const QString reason =
                state == seen_.cend()
                    ? QStringLiteral("its encrypted copy was not read in this run")
                    : QStringLiteral("its encrypted copy could not be read");
            result.leftPlain << plainPath + QStringLiteral(": ") + reason;
            continue;
        }
        // The key is asked for at the first file that needs it, since asking may make and store
        // one; a run with nothing to encrypt makes none. A failure is kept too, so later files
        // report the same reason without another attempt.
        if (key.isEmpty() && keyFailure.isEmpty()) {
            try {
                key = keys_.encryptionKey();
                cipher_.setKey(key);
            } catch (const std::exception& e) {
                key.clear();
                keyFailure =
                    QStringLiteral("no key to encrypt with: ") + QString::fromUtf8(e.what());
            }
        }
        if (!keyFailure.isEmpty()) {
            result.leftPlain << plainPath + QStringLiteral(": ") + keyFailure;
            continue;
        }
        try {
            writeEncryptedCopy(plainPath, encPath, key);
        } catch (const std::exception& e) {
            result.leftPlain << plainPath + QStringLiteral(": ") + QString::fromUtf8(e.what());
            continue;
        }
        remember(encPath, EncState::ReadOk); // ours now
        QFile plainFile(plainPath);
        // Deleted only now that the copy and its tag are committed. A file that cannot be deleted
        // carries the new copy's fingerprint, so the next start opens it as a descendant and not
        // as a conflict.
        if (!plainFile.remove()) {
            result.leftPlain << plainPath +
                                    QStringLiteral(": the plain file could not be deleted (") +
                                    plainFile.errorString() + QStringLiteral(")");
            continue;
        }
        result.encrypted << plainPath;
    }
    return result;
}

// The cipher must already be set to key, which is used here only for the tag; with two different
// keys the tag would not match at the next start.
void EncryptedTableFiles::writeEncryptedCopy(const QString& plainPath, const QString& encPath,
                                             const QString& key)
{
    storedTag(encPath); // refuses a linked tag file: its target would be written over
    QFile in(plainPath);
    if (!in.open(QIODevice::ReadOnly))
        throw platform::os::FileError(
            platform::os::fileErrorText("Cannot open", plainPath, in.errorString()).toStdString());
    platform::os::AtomicFile enc(encPath);
    enc.open();
    cipher_.EncryptStream(in, enc.device());
    // The tag and the fingerprint are both computed by reading the temporary file by its path, so
    // all its bytes must have left the buffer.
    if (!enc.device().flush())
        throw platform::os::FileError(
            platform::os::fileErrorText("Cannot write", encPath, enc.device().errorString())
                .toStdString());
    // Closed because the metadata step below writes to this same file.
    in.close();
    const QString written = enc.temporaryPath();
    platform::os::AtomicFile tag(tagPathOf(encPath));
    tag.open();
    if (tag.device().write(encryptedCopyTag(written, key) + '\n') < 0)
        throw platform::os::FileError(platform::os::fileErrorText("Cannot write",
                                                                  tagPathOf(encPath),
                                                                  tag.device().errorString())
                                          .toStdString());
    // The plain file is marked as held by the new copy (and by the old one it came from) before
    // either is renamed: a run killed before the plain file is deleted leaves one that the next
    // start loads as it is, whichever copy and tag the kill left.
    QStringList heldBy;
    // With an old copy A and a new copy B, a plain file that came from A is marked "A B". Stopped
    // before the rename, the ".enc" is still A; stopped after it, it is B; both are in the list.
    // An old copy the plain file did not come from is left out, so the file never claims a source
    // it lacks.
    if (QFileInfo::exists(encPath)) {
        const QString old = fileFingerprint(encPath);
        if (descends(plainPath, old))
            heldBy << old;
    }
    heldBy << fileFingerprint(written);
    platform::SetTableFileMetadata(plainPath, QString::fromLatin1(kFingerprintKey),
                                   heldBy.join(QLatin1Char(' ')));
    // Between these two renames the new copy stands beside the old tag. The next start does not
    // read the tag then, because the marked plain file is still there and is opened first.
    enc.commit();
    tag.commit();
}

} // namespace encryption
