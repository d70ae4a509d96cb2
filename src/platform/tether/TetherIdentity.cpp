/*
 * Loads a certificate and private key from a folder as PEM text, or generates a fresh pair and
 * stores it there. Loading comes first, and generation starts when either half fails to parse. New
 * PEM bytes are written to disk and then parsed by the same function that handles stored files, so
 * both paths return an identity built the same way. Failures after the load attempt surface as
 * TetherError through one helper that adds a common prefix.
 */
#include "platform/tether/TetherIdentity.h"

#include "platform/os/AtomicFile.h"
#include "platform/tether/Tether.h"

#include <QDir>
#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <memory>

namespace platform::tether::detail {

namespace {

const char* const kCertFile = "tether-certificate.pem";
const char* const kKeyFile = "tether-key.pem";

template <typename T, void (*Free)(T*)> struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

[[noreturn]] void fail(const QString& what)
{
    throw TetherError(QStringLiteral("Network identity: %1").arg(what).toStdString());
}

// The pointer from BIO_get_mem_data belongs to the BIO, so the bytes are copied here before the
// caller's BIO is freed.
QByteArray bioBytes(BIO* bio)
{
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(n));
}

// Returns the certificate first and the key second, both as PEM. The key is written without a
// passphrase, so its protection on disk rests on the file mode given when it is saved.
std::pair<QByteArray, QByteArray> makeIdentity()
{
    Key key(EVP_EC_gen("P-256"));
    if (!key)
        fail(QStringLiteral("cannot make a key"));
    Cert cert(X509_new());
    unsigned char serial[16];
    if (!cert || RAND_bytes(serial, sizeof serial) != 1)
        fail(QStringLiteral("cannot make a certificate"));
    // Clearing the top bit keeps the 16-byte number positive when read as a signed integer: a
    // first byte of 0xff becomes 0x7f.
    serial[0] &= 0x7f;
    // X.509 versions count from zero, so 2 means version 3.
    X509_set_version(cert.get(), 2);
    std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>> bn(BN_bin2bn(serial, sizeof serial, nullptr));
    BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(cert.get()));
    // Starting a day in the past lets a peer whose clock runs somewhat behind still find the
    // certificate valid.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -24L * 3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 20L * 365 * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Quillmere"), -1, -1, 0);
    // Issuer and subject are the same name, and the certificate's own key signs it below, which
    // makes it self-signed.
    X509_set_issuer_name(cert.get(), name);
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0)
        fail(QStringLiteral("cannot sign the certificate"));
    Bio keyOut(BIO_new(BIO_s_mem()));
    Bio certOut(BIO_new(BIO_s_mem()));
    if (!PEM_write_bio_PrivateKey(keyOut.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) ||
        !PEM_write_bio_X509(certOut.get(), cert.get()))
        fail(QStringLiteral("cannot write the certificate"));
    return {bioBytes(certOut.get()), bioBytes(keyOut.get())};
}

// A file that cannot be opened gives empty bytes, which then parse to a null certificate or key.
// At most 1 MiB is read.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(1 << 20) : QByteArray();
}

Identity fromPem(const QByteArray& certPem, const QByteArray& keyPem)
{
    Identity id;
    id.certificate = QSslCertificate(certPem, QSsl::Pem);
    id.key = QSslKey(keyPem, QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
    id.fingerprint = id.certificate.digest(QCryptographicHash::Sha256);
    return id;
}

} // namespace

Identity loadOrCreateIdentity(const QString& folder)
{
    const QString certPath = QDir(folder).filePath(QString::fromLatin1(kCertFile));
    const QString keyPath = QDir(folder).filePath(QString::fromLatin1(kKeyFile));
    Identity id = fromPem(readFile(certPath), readFile(keyPath));
    // One half is of no use without the other, so a single missing or unreadable file replaces
    // both.
    if (!id.certificate.isNull() && !id.key.isNull())
        return id;
    const auto [certPem, keyPem] = makeIdentity();
    try {
        if (!QDir().mkpath(folder))
            fail(QStringLiteral("cannot create the folder %1").arg(folder));
        // Mode 0600 lets only the owner read and write the key.
        platform::os::AtomicFile keyFile(keyPath, 0600);
        keyFile.open();
        keyFile.device().write(keyPem);
        keyFile.commit();
        platform::os::writeFileAtomically(certPath, certPem);
    } catch (const platform::Error& e) {
        fail(QString::fromLocal8Bit(e.what()));
    }
    id = fromPem(certPem, keyPem);
    if (id.certificate.isNull() || id.key.isNull())
        fail(QStringLiteral("the new certificate cannot be read back"));
    return id;
}

} // namespace platform::tether::detail
