// Speed of the catalogue cipher against OpenSSL, measured in the same run.
//   qm_encryption_bench [folder]
// Files: EncryptFileW / DecryptFileW of a 256 MB file against `openssl enc -aes-128-cbc`
// (and -d) on the same file, wall clock including the process start; target >= 0.8x.
// Blocks: CBC of a 64 MB buffer in memory against EVP AES-128-CBC; targets >= 0.8x for
// encryption and >= 0.5x for decryption. The folder defaults to /dev/shm, so both sides write
// to memory; on a disk our fsync before the rename adds the time to reach the disk.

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
#include <functional>
#include <random>
#include <vector>

using namespace encryption;

namespace {

constexpr qint64 kFileBytes = 256LL << 20;
constexpr std::size_t kBufferBytes = 64u << 20;
constexpr int kRuns = 3;
const char kKey[] = "bench-key-16char";
const std::uint8_t kIv[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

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

bool report(const char* what, double bytes, double ours, double anchor, double target)
{
    const double mbOurs = bytes / ours / 1e6, mbAnchor = bytes / anchor / 1e6;
    const double ratio = mbOurs / mbAnchor;
    std::printf("%-34s ours %8.1f MB/s   openssl %8.1f MB/s   ratio %.2f (target >= %.1f) %s\n",
                what, mbOurs, mbAnchor, ratio, target, ratio >= target ? "ok" : "BELOW TARGET");
    return ratio >= target;
}

void runOpenSsl(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        std::fprintf(stderr, "openssl failed: %s\n", p.readAllStandardError().constData());
}

bool benchFiles(const QString& folder)
{
    QTemporaryDir dir(folder + "/qm-cipher-bench-XXXXXX");
    const QString plain = dir.filePath("plain"), enc = dir.filePath("plain.enc");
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
    TAESEncryption cipher;
    cipher.setKey(QString::fromLatin1(kKey));
    const QString keyHex = QString::fromLatin1(QByteArray(kKey).toHex());
    const QString ivHex =
        QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(kIv), 16).toHex());
    const QStringList opensslEnc = {
        "enc", "-aes-128-cbc", "-K",  keyHex, "-iv",
        ivHex, "-in",          plain, "-out", dir.filePath("openssl.enc")};
    const QStringList opensslDec = {"enc",
                                    "-d",
                                    "-aes-128-cbc",
                                    "-K",
                                    keyHex,
                                    "-iv",
                                    ivHex,
                                    "-in",
                                    dir.filePath("openssl.enc"),
                                    "-out",
                                    dir.filePath("openssl.back")};

    const double encOurs = bestSeconds([&] { cipher.EncryptFileW(plain, enc); });
    const double encSsl = bestSeconds([&] { runOpenSsl(opensslEnc); });
    const double decOurs = bestSeconds([&] { cipher.DecryptFileW(enc, dir.filePath("back")); });
    const double decSsl = bestSeconds([&] { runOpenSsl(opensslDec); });
    const bool same = QFileInfo(dir.filePath("back")).size() == kFileBytes &&
                      QFileInfo(dir.filePath("openssl.back")).size() == kFileBytes;
    std::printf("files of 256 MB in %s%s\n", qPrintable(folder), same ? "" : " (SIZE MISMATCH)");
    const bool a = report("EncryptFileW vs openssl enc", kFileBytes, encOurs, encSsl, 0.8);
    const bool b = report("DecryptFileW vs openssl enc -d", kFileBytes, decOurs, decSsl, 0.8);
    return a && b && same;
}

double evpCbc(bool encrypt, const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const double s = bestSeconds([&] {
        int n = 0;
        EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr,
                          reinterpret_cast<const unsigned char*>(kKey), kIv, encrypt ? 1 : 0);
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        EVP_CipherUpdate(ctx, out.data(), &n, in.data(), int(in.size()));
    });
    EVP_CIPHER_CTX_free(ctx);
    return s;
}

double oursCbc(bool encrypt, const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out)
{
    return bestSeconds([&] {
        KeySchedule ks;
        ExpandKey(reinterpret_cast<const std::uint8_t*>(kKey), ks, 4);
        std::uint8_t cv[16];
        std::copy(kIv, kIv + 16, cv);
        if (encrypt)
            EncryptBlocksInMode(in.data(), out.data(), in.size() / 16, ks, 4, TAESType::atCBC, cv);
        else
            DecryptBlocksInMode(in.data(), out.data(), in.size() / 16, ks, 4, TAESType::atCBC, cv);
    });
}

bool benchBlocks()
{
    std::vector<std::uint8_t> plain(kBufferBytes), ours(kBufferBytes), ssl(kBufferBytes),
        back(kBufferBytes);
    std::mt19937 gen(2);
    std::generate(plain.begin(), plain.end(), [&] { return std::uint8_t(gen()); });
    std::printf("buffers of 64 MB in memory, AES path: %s\n",
                activeAesBackend() == AesBackend::AesNi ? "AES-NI" : "portable");
    const double encOurs = oursCbc(true, plain, ours);
    const double encSsl = evpCbc(true, plain, ssl);
    const double decOurs = oursCbc(false, ours, back);
    const double decSsl = evpCbc(false, ssl, ssl);
    const bool same = ours == ssl || back == plain;
    const bool a = report("CBC encryption vs EVP", kBufferBytes, encOurs, encSsl, 0.8);
    const bool b = report("CBC decryption vs EVP", kBufferBytes, decOurs, decSsl, 0.5);
    if (back != plain)
        std::printf("DECRYPTION MISMATCH\n");

    // For information: the constant-time fallback used where the processor lacks AES-NI.
    std::vector<std::uint8_t> small(plain.begin(), plain.begin() + (4 << 20)),
        smallOut(small.size());
    forceAesBackend(AesBackend::Portable);
    const double portableEnc = oursCbc(true, small, smallOut);
    const double portableDec = oursCbc(false, smallOut, small);
    clearForcedAesBackend();
    std::printf("portable path (no target): CBC encryption %.1f MB/s, decryption %.1f MB/s\n",
                small.size() / portableEnc / 1e6, small.size() / portableDec / 1e6);
    return a && b && same;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = argc > 1                    ? QString::fromLocal8Bit(argv[1])
                           : QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm")
                                                       : QDir::tempPath();
    const bool blocks = benchBlocks();
    const bool files = benchFiles(folder);
    return blocks && files ? 0 : 1;
}
