// Speed of the catalogue cipher against OpenSSL, measured in the same run.
//   qm_encryption_bench [folder]
// Blocks: AES-128-CBC of a 64 MB buffer in memory, each of our AES paths against libcrypto's
// EVP. AES-NI against EVP as it runs here (targets >= 0.8x encryption, >= 0.5x decryption);
// the byte-shuffle path against EVP held to OpenSSL's own path without AES-NI (>= 0.5x both
// ways); the portable path for information. OpenSSL reads its processor mask once, when it
// loads, so the non-AES-NI anchor runs in a child process of this program started with
// OPENSSL_ia32cap set.
// Files: EncryptFileW / DecryptFileW of a 256 MB file against `openssl enc -aes-128-cbc` (and
// -d) on the same file and IV, wall clock including the process start; AES-NI against openssl
// as it runs (>= 0.8x), the byte-shuffle path against openssl without AES-NI (>= 0.5x).
// Before anything counts, our cipher text must equal OpenSSL's for the same key and IV, and
// each decryption must give the original back. The folder defaults to /dev/shm, so both sides
// write to memory; on a disk our fsync before the rename adds the time to reach the disk.

#include "encryption/AESObj.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

using namespace encryption;

namespace {

constexpr qint64 kFileBytes = 256LL << 20;
constexpr std::size_t kBufferBytes = 64u << 20;
constexpr std::size_t kPortableBytes = 4u << 20; // the portable path is slow; a prefix is enough
constexpr int kRuns = 3;
const char kKey[] = "bench-key-16char";
const std::uint8_t kIv[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
// Clears AES-NI (and PCLMULQDQ) from OpenSSL's view of the processor.
const char kNoAesNiMask[] = "~0x200000200000000";
const char kAnchorFlag[] = "--evp-anchor";

using Bytes = std::vector<std::uint8_t>;

double bestSeconds(const std::function<void()>& work)
{
    double best = 1e30;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

double mbPerSecond(double bytes, double seconds)
{
    return bytes / seconds / 1e6;
}

// A negative target: for information only.
bool report(const char* what, double ours, const char* anchorName, double anchor, double target)
{
    const double ratio = ours / anchor;
    const bool ok = target < 0 || ratio >= target;
    std::printf("  %-34s %8.1f MB/s   %-22s %8.1f MB/s   ratio %5.2f", what, ours, anchorName,
                anchor, ratio);
    if (target >= 0)
        std::printf("  (target >= %.1f) %s", target, ok ? "ok" : "BELOW TARGET");
    std::printf("\n");
    return ok;
}

bool check(bool same, const char* what)
{
    if (!same)
        std::printf("  MISMATCH: %s\n", what);
    return same;
}

Bytes benchPlain()
{
    Bytes plain(kBufferBytes);
    std::mt19937 gen(2);
    std::generate(plain.begin(), plain.end(), [&] { return std::uint8_t(gen()); });
    return plain;
}

std::string sha256Hex(const std::uint8_t* data, std::size_t size)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data, size, md, &length, EVP_sha256(), nullptr);
    return QByteArray(reinterpret_cast<const char*>(md), int(length)).toHex().toStdString();
}

// ---- Blocks in memory ----

void evpCbcOnce(bool encrypt, const Bytes& in, Bytes& out)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0;
    EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char*>(kKey),
                      kIv, encrypt ? 1 : 0);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_CipherUpdate(ctx, out.data(), &n, in.data(), int(in.size()));
    EVP_CIPHER_CTX_free(ctx);
}

struct EvpTimes {
    double encrypt = 0, decrypt = 0; // MB/s
    std::string cipherDigest, backDigest;
    bool ok = false;
};

// EVP in this process: encryption of `plain`, decryption of its result. The digests say what
// each produced, so a run in another process can be checked against ours.
EvpTimes timeEvp(const Bytes& plain)
{
    EvpTimes t;
    Bytes cipher(plain.size()), back(plain.size());
    t.encrypt =
        mbPerSecond(double(plain.size()), bestSeconds([&] { evpCbcOnce(true, plain, cipher); }));
    t.decrypt =
        mbPerSecond(double(plain.size()), bestSeconds([&] { evpCbcOnce(false, cipher, back); }));
    t.cipherDigest = sha256Hex(cipher.data(), cipher.size());
    t.backDigest = sha256Hex(back.data(), back.size());
    t.ok = true;
    return t;
}

// The child's side: EVP as OpenSSL runs with the mask it was started with.
int runAnchorChild()
{
    const EvpTimes t = timeEvp(benchPlain());
    std::printf("%.3f %.3f %s %s\n", t.encrypt, t.decrypt, t.cipherDigest.c_str(),
                t.backDigest.c_str());
    return 0;
}

EvpTimes timeEvpWithoutAesNi()
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OPENSSL_ia32cap"), QString::fromLatin1(kNoAesNiMask));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kAnchorFlag)});
    EvpTimes t;
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return t;
    const QList<QByteArray> fields = child.readAllStandardOutput().simplified().split(' ');
    if (fields.size() != 4)
        return t;
    t.encrypt = fields[0].toDouble();
    t.decrypt = fields[1].toDouble();
    t.cipherDigest = fields[2].toStdString();
    t.backDigest = fields[3].toStdString();
    t.ok = true;
    return t;
}

void oursCbcOnce(bool encrypt, const std::uint8_t* in, std::uint8_t* out, std::size_t bytes)
{
    KeySchedule ks;
    ExpandKey(reinterpret_cast<const std::uint8_t*>(kKey), ks, 4);
    std::uint8_t cv[16];
    std::copy(kIv, kIv + 16, cv);
    if (encrypt)
        EncryptBlocksInMode(in, out, bytes / 16, ks, 4, TAESType::atCBC, cv);
    else
        DecryptBlocksInMode(in, out, bytes / 16, ks, 4, TAESType::atCBC, cv);
}

struct PathTimes {
    double encrypt = 0, decrypt = 0; // MB/s
    bool same = false;
};

// One of our paths on the first `bytes` of the buffers; the reference cipher text is
// OpenSSL's, made before. Output is checked after the first run and after the timed runs.
PathTimes timePath(AesBackend backend, const Bytes& plain, const Bytes& reference,
                   std::size_t bytes)
{
    PathTimes t;
    forceAesBackend(backend);
    Bytes out(bytes);
    oursCbcOnce(true, plain.data(), out.data(), bytes);
    t.same = check(std::memcmp(out.data(), reference.data(), bytes) == 0,
                   "our cipher text differs from OpenSSL's");
    oursCbcOnce(false, reference.data(), out.data(), bytes);
    t.same = check(std::memcmp(out.data(), plain.data(), bytes) == 0,
                   "decrypting OpenSSL's cipher text does not give the plain text") &&
             t.same;
    if (t.same) {
        std::fill(out.begin(), out.end(), 0);
        t.encrypt =
            mbPerSecond(double(bytes),
                        bestSeconds([&] { oursCbcOnce(true, plain.data(), out.data(), bytes); }));
        t.same = std::memcmp(out.data(), reference.data(), bytes) == 0;
        std::fill(out.begin(), out.end(), 0);
        t.decrypt = mbPerSecond(double(bytes), bestSeconds([&] {
                                    oursCbcOnce(false, reference.data(), out.data(), bytes);
                                }));
        t.same = check(t.same && std::memcmp(out.data(), plain.data(), bytes) == 0,
                       "a timed run gave other bytes");
    }
    clearForcedAesBackend();
    return t;
}

const char* pathName(AesBackend b)
{
    return b == AesBackend::AesNi   ? "AES-NI"
           : b == AesBackend::Vperm ? "byte shuffles"
                                    : "portable";
}

bool benchBlocks()
{
    const Bytes plain = benchPlain();
    Bytes reference(plain.size());
    evpCbcOnce(true, plain, reference);
    std::printf("AES-128-CBC on buffers of 64 MB in memory (portable: first 4 MB)\n");

    const EvpTimes evp = timeEvp(plain);
    const EvpTimes fallback = timeEvpWithoutAesNi();
    bool ok = check(evp.cipherDigest == sha256Hex(reference.data(), reference.size()) &&
                        evp.backDigest == sha256Hex(plain.data(), plain.size()),
                    "EVP in this process");
    ok = check(fallback.ok && fallback.cipherDigest == evp.cipherDigest &&
                   fallback.backDigest == evp.backDigest,
               "EVP without AES-NI (child process)") &&
         ok;
    // Without the mask taking effect the anchor would be AES-NI again.
    if (fallback.ok && aesNiAvailable())
        ok = check(fallback.decrypt < evp.decrypt / 4,
                   "OpenSSL in the child still looks like AES-NI: OPENSSL_ia32cap ignored?") &&
             ok;

    for (const AesBackend backend : {AesBackend::AesNi, AesBackend::Vperm, AesBackend::Portable}) {
        if (!aesBackendAvailable(backend)) {
            std::printf("  %s: not available on this processor\n", pathName(backend));
            continue;
        }
        const std::size_t bytes = backend == AesBackend::Portable ? kPortableBytes : kBufferBytes;
        const PathTimes t = timePath(backend, plain, reference, bytes);
        ok = t.same && ok;
        if (!t.same)
            continue;
        std::string enc = std::string(pathName(backend)) + " CBC encryption";
        std::string dec = std::string(pathName(backend)) + " CBC decryption";
        if (backend == AesBackend::AesNi) {
            ok = report(enc.c_str(), t.encrypt, "EVP", evp.encrypt, 0.8) && ok;
            ok = report(dec.c_str(), t.decrypt, "EVP", evp.decrypt, 0.5) && ok;
        } else if (fallback.ok) {
            const double target = backend == AesBackend::Vperm ? 0.5 : -1;
            ok = report(enc.c_str(), t.encrypt, "EVP without AES-NI", fallback.encrypt, target) &&
                 ok;
            ok = report(dec.c_str(), t.decrypt, "EVP without AES-NI", fallback.decrypt, target) &&
                 ok;
        }
    }
    return ok;
}

// ---- Files ----

bool runOpenSsl(const QStringList& args, bool withoutAesNi)
{
    QProcess p;
    if (withoutAesNi) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("OPENSSL_ia32cap"), QString::fromLatin1(kNoAesNiMask));
        p.setProcessEnvironment(env);
    }
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "openssl failed: %s\n", p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// Whether file a from byte `skip` on holds exactly what file b holds.
bool sameContent(const QString& a, qint64 skip, const QString& b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) ||
        fa.size() - skip != fb.size() || !fa.seek(skip))
        return false;
    while (!fb.atEnd())
        if (fa.read(1 << 20) != fb.read(1 << 20))
            return false;
    return true;
}

bool benchFilesOn(AesBackend backend, const QString& plain, QTemporaryDir& dir)
{
    const QString enc = dir.filePath("plain.enc"), back = dir.filePath("back");
    const QString sslEnc = dir.filePath("openssl.enc"), sslBack = dir.filePath("openssl.back");
    const bool withoutAesNi = backend != AesBackend::AesNi;
    TAESEncryption cipher;
    cipher.setKey(QString::fromLatin1(kKey));
    forceAesBackend(backend);
    const double encOurs = bestSeconds([&] { cipher.EncryptFileW(plain, enc); });
    const double decOurs = bestSeconds([&] { cipher.DecryptFileW(enc, back); });
    clearForcedAesBackend();

    // openssl gets the IV our last encryption drew, so both cipher texts must be equal.
    QFile f(enc);
    f.open(QIODevice::ReadOnly);
    const QString ivHex = QString::fromLatin1(f.read(16).toHex());
    f.close();
    const QString keyHex = QString::fromLatin1(QByteArray(kKey).toHex());
    const QStringList common = {"-aes-128-cbc", "-K", keyHex, "-iv", ivHex};
    const double encSsl = bestSeconds([&] {
        runOpenSsl(QStringList{"enc"} + common + QStringList{"-in", plain, "-out", sslEnc},
                   withoutAesNi);
    });
    const double decSsl = bestSeconds([&] {
        runOpenSsl(QStringList{"enc", "-d"} + common + QStringList{"-in", sslEnc, "-out", sslBack},
                   withoutAesNi);
    });

    bool ok = check(sameContent(enc, 16, sslEnc), "our file differs from openssl enc's");
    ok = check(sameContent(back, 0, plain), "DecryptFileW did not give the plain file back") && ok;
    ok = check(sameContent(sslBack, 0, plain), "openssl enc -d did not give the plain file back") &&
         ok;
    if (!ok)
        return false;
    const char* anchor = withoutAesNi ? "openssl without AES-NI" : "openssl enc";
    const double target = withoutAesNi ? 0.5 : 0.8;
    const std::string name = pathName(backend);
    ok = report((name + " EncryptFileW").c_str(), mbPerSecond(kFileBytes, encOurs), anchor,
                mbPerSecond(kFileBytes, encSsl), target);
    ok = report((name + " DecryptFileW").c_str(), mbPerSecond(kFileBytes, decOurs), anchor,
                mbPerSecond(kFileBytes, decSsl), target) &&
         ok;
    return ok;
}

bool benchFiles(const QString& folder)
{
    QTemporaryDir dir(folder + "/qm-cipher-bench-XXXXXX");
    const QString plain = dir.filePath("plain");
    {
        QFile f(plain);
        f.open(QIODevice::WriteOnly);
        std::mt19937_64 gen(1);
        std::vector<std::uint64_t> block(1 << 17);
        for (qint64 written = 0; written < kFileBytes; written += qint64(block.size() * 8)) {
            std::generate(block.begin(), block.end(), gen);
            f.write(reinterpret_cast<const char*>(block.data()), qint64(block.size() * 8));
        }
    }
    std::printf("files of 256 MB in %s, wall clock with openssl's process start\n",
                qPrintable(folder));
    bool ok = true;
    for (const AesBackend backend : {AesBackend::AesNi, AesBackend::Vperm})
        if (aesBackendAvailable(backend))
            ok = benchFilesOn(backend, plain, dir) && ok;
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], kAnchorFlag) == 0)
        return runAnchorChild();
    QCoreApplication app(argc, argv);
    const QString folder = argc > 1                    ? QString::fromLocal8Bit(argv[1])
                           : QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm")
                                                       : QDir::tempPath();
    const bool blocks = benchBlocks();
    const bool files = benchFiles(folder);
    return blocks && files ? 0 : 1;
}
