/*
 * Computes the keyed tag of an encrypted file and reads the tag stored beside it; comparing and
 * writing tags is left to the callers. The key text is first turned into a separate tag key, the
 * file is then fed through HMAC-SHA256 in chunks, and the result is returned as hex. File trouble
 * is thrown as FileError, while a tag file that does not exist is an ordinary result, an empty
 * optional.
 */
#include "encryption/EncryptedCopyTag.h"

#include "platform/os/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace encryption {

namespace {

// HMAC-SHA256 from libcrypto: it uses the CPU's SHA instructions, about twenty times the speed
// of Qt's own SHA-256, which would add seconds to opening a large catalogue.
class Hmac {
public:
    explicit Hmac(const QByteArray& key)
    {
        // The fetched algorithm may be released when the constructor ends, because the context
        // holds its own reference to it.
        const std::unique_ptr<EVP_MAC, decltype(&EVP_MAC_free)> mac(
            EVP_MAC_fetch(nullptr, "HMAC", nullptr), EVP_MAC_free);
        if (mac)
            ctx_.reset(EVP_MAC_CTX_new(mac.get()));
        // OSSL_PARAM takes a non-const pointer, hence the local array; size 0 makes libcrypto
        // measure the string itself.
        char digest[] = "SHA256";
        const OSSL_PARAM params[] = {
            OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
            OSSL_PARAM_construct_end()};
        if (!ctx_ ||
            EVP_MAC_init(ctx_.get(), reinterpret_cast<const unsigned char*>(key.constData()),
                         size_t(key.size()), params) != 1)
            throw std::runtime_error("HMAC-SHA256 is not available from libcrypto");
    }
    void add(const char* data, qint64 size)
    {
        EVP_MAC_update(ctx_.get(), reinterpret_cast<const unsigned char*>(data), size_t(size));
    }
    QByteArray result()
    {
        // The buffer has room for the longest digest, 64 bytes; SHA-256 fills 32 and the rest is
        // cut off.
        QByteArray out(EVP_MAX_MD_SIZE, Qt::Uninitialized);
        size_t length = 0;
        EVP_MAC_final(ctx_.get(), reinterpret_cast<unsigned char*>(out.data()), &length,
                      size_t(out.size()));
        out.truncate(qsizetype(length));
        return out;
    }

private:
    std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)> ctx_{nullptr, EVP_MAC_CTX_free};
};

// A separate key for the tag, so the AES key is used for nothing else.
QByteArray tagKey(const QString& key)
{
    Hmac mac(key.toLatin1());
    const QByteArray purpose = QByteArrayLiteral("Quillmere .enc tag");
    mac.add(purpose.constData(), purpose.size());
    return mac.result();
}

[[noreturn]] void fail(const char* what, const QFile& file)
{
    throw platform::os::FileError(
        platform::os::fileErrorText(what, file.fileName(), file.errorString()).toStdString());
}

} // namespace

QString tagPathOf(const QString& encPath)
{
    return encPath + QStringLiteral(".tag");
}

QByteArray encryptedCopyTag(const QString& path, const QString& key)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        fail("Cannot open", in);
    Hmac mac(tagKey(key));
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(chunk.data(), chunk.size());
        if (n < 0)
            fail("Cannot read", in);
        if (n == 0)
            break;
        // Only the n bytes just read count: after a short read the end of the buffer still holds
        // older bytes.
        mac.add(chunk.constData(), n);
    }
    return mac.result().toHex();
}

std::optional<QByteArray> storedTag(const QString& encPath)
{
    const QString path = tagPathOf(encPath);
    const QFileInfo info(path);
    // Tested before exists(), which follows links and would report a dangling link as no tag at
    // all.
    if (info.isSymLink())
        throw platform::os::FileError(
            platform::os::fileErrorText("Cannot read", path,
                                        QStringLiteral("It is a symbolic link; a tag file must "
                                                       "be a plain file"))
                .toStdString());
    if (!info.exists())
        return std::nullopt;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        fail("Cannot open", in);
    constexpr qint64 kMoreThanATag = 256; // a tag is 65 bytes; anything longer is not one
    const QByteArray text = in.read(kMoreThanATag);
    if (in.error() != QFileDevice::NoError)
        fail("Cannot read", in);
    // Just one line end is dropped. An empty tag file gives an empty text, not nullopt, so it
    // still counts as a tag and matches no key.
    return text.endsWith('\n') ? text.chopped(1) : text;
}

} // namespace encryption
