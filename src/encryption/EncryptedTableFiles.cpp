#include "encryption/EncryptedTableFiles.h"

#include <QFile>
#include <QFileInfo>

#include <exception>

namespace encryption {

namespace {

// Takes a decryption's output and drops it: proves a ".enc" readable without writing.
class DiscardDevice : public QIODevice {
public:
    DiscardDevice() { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 len) override { return len; }
};

QString absolute(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

EncryptedTableFiles::EncryptedTableFiles(TAESEncryption& cipher) : cipher_(cipher) {}

QString EncryptedTableFiles::encryptedPathOf(const QString& plainPath)
{
    return plainPath + QStringLiteral(".enc");
}

EncryptedTableFiles::OpenSource EncryptedTableFiles::prepareForOpen(const QString& plainPath,
                                                                    bool encryptionOn)
{
    const QFileInfo plain(plainPath);
    const QFileInfo enc(encryptedPathOf(plainPath));
    if (!encryptionOn || !enc.exists())
        return plain.exists() ? OpenSource::Plain : OpenSource::Missing;

    const QString key = absolute(enc.filePath());
    if (plain.exists() && plain.lastModified() >= enc.lastModified()) {
        // The plain file is current; the ".enc" may be overwritten at exit only if it reads.
        if (!seen_.contains(key))
            seen_.insert(key, verifyReadable(enc.filePath()) ? EncState::ReadOk : EncState::Failed);
        return OpenSource::Plain;
    }
    try {
        cipher_.DecryptFileW(enc.filePath(), plainPath);
    } catch (...) {
        seen_.insert(key, EncState::Failed);
        throw;
    }
    seen_.insert(key, EncState::ReadOk);
    return OpenSource::Decrypted;
}

bool EncryptedTableFiles::verifyReadable(const QString& encPath)
{
    QFile in(encPath);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    DiscardDevice sink;
    try {
        cipher_.DecryptStream(in, sink);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

EncryptedTableFiles::ExitResult EncryptedTableFiles::encryptAtExit(const QStringList& plainPaths)
{
    ExitResult result;
    for (const QString& plainPath : plainPaths) {
        if (plainPath.isEmpty() || !QFileInfo(plainPath).isFile())
            continue;
        const QString encPath = encryptedPathOf(plainPath);
        const auto state = seen_.constFind(absolute(encPath));
        if (QFileInfo::exists(encPath) && (state == seen_.cend() || *state != EncState::ReadOk)) {
            const QString reason =
                state == seen_.cend()
                    ? QStringLiteral("its encrypted copy was not read in this run")
                    : QStringLiteral("its encrypted copy could not be read");
            result.leftPlain << plainPath + QStringLiteral(": ") + reason;
            continue;
        }
        try {
            cipher_.EncryptFileW(plainPath, encPath);
        } catch (const std::exception& e) {
            result.leftPlain << plainPath + QStringLiteral(": ") + QString::fromUtf8(e.what());
            continue;
        }
        seen_.insert(absolute(encPath), EncState::ReadOk); // ours now
        QFile plain(plainPath);
        if (!plain.remove()) {
            result.leftPlain << plainPath +
                                    QStringLiteral(": the plain file could not be deleted (") +
                                    plain.errorString() + QStringLiteral(")");
            continue;
        }
        result.encrypted << plainPath;
    }
    return result;
}

} // namespace encryption
