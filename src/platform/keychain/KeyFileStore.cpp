/*
 * Keeps each secret in a file whose name is computed from its attributes, so there is no index and
 * lookup, store and remove find their file through pathFor. A call has to pass exactly the
 * attributes that were stored; a subset gives another name and finds nothing. File trouble leaves
 * as a KeychainError with the path and the reason, while a missing file is an ordinary result.
 */
#include "platform/keychain/KeyFileStore.h"

#include "platform/os/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <utility>

namespace platform::keychain {

namespace {

constexpr int kMaxFileNameBytes = 255;

// Escapes all but letters, digits and "-._~", so a "=", "," or "/" in a value cannot be taken for
// a separator of the name or the path: "a/b" becomes "a%2Fb".
QString encoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

[[noreturn]] void fail(const QString& message)
{
    throw KeychainError(message.toStdString());
}

} // namespace

KeyFileStore::KeyFileStore(QString folder) : folder_(std::move(folder)) {}

QString KeyFileStore::where() const
{
    return QStringLiteral("the key file folder \"%1\"").arg(folder_);
}

QString KeyFileStore::pathFor(const Attributes& attributes) const
{
    checkAttributes(attributes);
    QStringList pairs;
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        pairs << encoded(it.key()) + "=" + encoded(it.value());
    const QString name = pairs.join(',') + ".secret";
    // The limit covers the encoded name with its suffix: "é" counts as the six bytes of "%C3%A9".
    if (name.toUtf8().size() > kMaxFileNameBytes)
        fail(QStringLiteral("The attributes \"%1\" are too long for a key file name.")
                 .arg(pairs.join(',')));
    return QDir(folder_).filePath(name);
}

std::optional<QByteArray> KeyFileStore::lookup(const Attributes& attributes)
{
    const QString path = pathFor(attributes);
    const QFileInfo info(path);
    // exists() follows links, so a dangling link looks absent; the second test sends it on to fail
    // in open() instead of passing as no secret.
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    QFile file(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly))
        fail(platform::os::fileErrorText("Cannot read", path,
                                         info.isDir() ? "Is a directory" : file.errorString()));
    QByteArray secret = file.readAll();
    // readAll() returns what it got before an error, so only error() tells a cut-off secret from a
    // whole one.
    if (file.error() != QFileDevice::NoError) {
        wipe(secret);
        fail(platform::os::fileErrorText("Cannot read", path, file.errorString()));
    }
    return secret;
}

void KeyFileStore::store(const QString& label, const Attributes& attributes,
                         const QByteArray& secret)
{
    checkSecret(secret);
    const QString path = pathFor(attributes);
    try {
        if (!QDir().mkpath(folder_))
            throw platform::os::FileError(
                platform::os::fileErrorText("Cannot create", folder_, "The folder cannot be made.")
                    .toStdString());
        platform::os::AtomicFile file(path, 0600);
        file.open();
        if (file.device().write(secret) != secret.size())
            throw platform::os::FileError(
                platform::os::fileErrorText("Cannot write", path, file.device().errorString())
                    .toStdString());
        // Reached only after every byte was written, so a short write does not replace the old
        // secret.
        file.commit();
    } catch (const platform::os::FileError& e) {
        fail(QStringLiteral("Cannot store \"%1\": %2").arg(label, QString::fromUtf8(e.what())));
    }
}

bool KeyFileStore::remove(const Attributes& attributes)
{
    const QString path = pathFor(attributes);
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return false;
    QFile file(path);
    if (info.isDir() || !file.remove())
        fail(platform::os::fileErrorText("Cannot delete", path,
                                         info.isDir() ? "Is a directory" : file.errorString()));
    return true;
}

QString userConfigFolder()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset variable reads as empty text, which is not absolute either.
    if (!QDir::isAbsolutePath(base))
        base = QDir::homePath() + "/.config";
    return base + "/quillmere";
}

} // namespace platform::keychain
