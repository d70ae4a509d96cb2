// Every failure of TAESEncryption raises the right error and leaves the destination exactly
// as it was (and no temporary file behind).

#include "CipherTestSupport.h"

#include "platform/os/AtomicFile.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <functional>

using namespace encryption;
using cipher_test::makeCipher;
using platform::os::FileError;

namespace {

// Known contents for a destination that already exists, so a failed call that empties or replaces
// the file is noticed.
const QByteArray kPrevious("the destination as it was before");

// A cipher whose IVs are all 0x5A, so crafted files are reproducible.
std::unique_ptr<TAESEncryption> fixedIvCipher(const QString& key = cipher_test::kTestKey)
{
    auto cipher = std::make_unique<TAESEncryption>();
    cipher->setKey(key);
    // Returning 0 reports success. A nonzero code makes the encryption fail, which a later test
    // uses.
    cipher->setRandomSource([](std::size_t n, std::uint8_t* b) {
        std::memset(b, 0x5A, n);
        return 0;
    });
    return cipher;
}

// IV + CBC of plain without padding: lets a test choose the decrypted last block.
QByteArray encryptRaw(const QByteArray& plain)
{
    auto cipher = fixedIvCipher();
    // Without this the cipher would add padding of its own after the crafted block. In return,
    // plain must be a multiple of 16 bytes long.
    cipher->setPaddingMode(TPaddingMode::nopadding);
    QByteArray in = plain, out;
    QBuffer src(&in), dst(&out);
    src.open(QIODevice::ReadOnly);
    dst.open(QIODevice::WriteOnly);
    cipher->EncryptStream(src, dst);
    return out;
}

// Puts a block of 'A' in front, so the chosen block is the second of two. lastBlock must be
// exactly 16 bytes; the result is 48 bytes long, IV included.
QByteArray withLastBlock(const QByteArray& lastBlock)
{
    return encryptRaw(QByteArray(16, 'A') + lastBlock);
}

QByteArray encryptedWith(const QString& key, const QByteArray& plain)
{
    QByteArray in = plain, out;
    QBuffer src(&in), dst(&out);
    src.open(QIODevice::ReadOnly);
    dst.open(QIODevice::WriteOnly);
    // A wrong key can yield valid padding by chance, about once in 256 tries. With a fixed IV the
    // wrong-key case decrypts to the same bytes on each run, so its outcome cannot vary.
    fixedIvCipher(key)->EncryptStream(src, dst);
    return out;
}

struct DecryptCase {
    const char* name;
    QByteArray source;
    int code;
};

TEST(CipherFailure, DecryptionFailuresKeepTheDestination)
{
    const QByteArray aaa(64, 'A');
    // 64 bytes are padded to 80 and the IV makes 96. Cutting 16 removes just the padding block, so
    // the last byte left decrypts to 'A', which is 65 and no valid padding length.
    const QByteArray cut = encryptedWith(cipher_test::kTestKey, aaa).chopped(16);
    // The shortest valid file is 32 bytes, an IV and one block. That is tested before the multiple
    // of 16: 31 bytes are too short, 33 have a bad length. The last padding byte must lie in 1 to
    // 16 and the whole run must repeat it: 02 03 03 fails because 3 calls for three 3s, and
    // sixteen 16s fail if one is a 15.
    const DecryptCase cases[] = {
        {"empty file", {}, CipherCode::ShortCipherText},
        {"1 byte", QByteArray(1, 'x'), CipherCode::ShortCipherText},
        {"only an IV", QByteArray(16, 'x'), CipherCode::ShortCipherText},
        {"31 bytes", QByteArray(31, 'x'), CipherCode::ShortCipherText},
        {"33 bytes", QByteArray(33, 'x'), CipherCode::CipherLength},
        {"40 bytes", QByteArray(40, 'x'), CipherCode::CipherLength},
        {"padding byte 0", withLastBlock(QByteArray(15, 'B') + '\x00'), CipherCode::BadPadding},
        {"padding byte 17", withLastBlock(QByteArray(15, 'B') + '\x11'), CipherCode::BadPadding},
        {"unequal padding bytes", withLastBlock(QByteArray(13, 'B') + QByteArray("\x02\x03\x03")),
         CipherCode::BadPadding},
        {"sixteen with one 15", withLastBlock(QByteArray(1, '\x0f') + QByteArray(15, '\x10')),
         CipherCode::BadPadding},
        {"wrong key", encryptedWith(QStringLiteral("another-16-chars"), aaa),
         CipherCode::BadPadding},
        {"cut after a block", cut, CipherCode::BadPadding},
    };
    qmtest::DataFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString src = dir.write("t.enc", c.source);
        const QString dst = dir.write("t.cds", kPrevious);
        std::vector<int> progress;
        try {
            // The progress values are collected to show below that a failed decryption does not
            // report 100.
            makeCipher(&progress)->DecryptFileW(src, dst);
            ADD_FAILURE() << "no error";
        } catch (const ECipherError& e) {
            EXPECT_EQ(e.Code(), c.code);
            EXPECT_EQ(QString::fromUtf8(e.what()), "error : " + cipherErrorText(c.code));
        }
        EXPECT_EQ(qmtest::readAll(dst), kPrevious);
        EXPECT_EQ(qmtest::readAll(src), c.source);
        EXPECT_EQ(std::count(progress.begin(), progress.end(), 100), 0);
        // Lists what is in the folder besides the two named files, so a temporary file left by the
        // failed call would appear.
        EXPECT_EQ(cipher_test::strayFiles(dir.path(), {"t.enc", "t.cds"}), QStringList());
    }
}

TEST(CipherFailure, EveryValidPaddingLengthIsAccepted)
{
    qmtest::DataFolder dir;
    // The longest padding, 16, fills the whole last block: data is empty and only the 16 'A' bytes
    // come out. With 1, fifteen 'B' bytes remain.
    for (int p = 1; p <= 16; ++p) {
        SCOPED_TRACE(p);
        const QByteArray data(16 - p, 'B');
        const QString src = dir.write("v.enc", withLastBlock(data + QByteArray(p, char(p))));
        makeCipher()->DecryptFileW(src, dir.file("v"));
        EXPECT_EQ(qmtest::readAll(dir.file("v")), QByteArray(16, 'A') + data);
    }
}

TEST(CipherFailure, MissingSourceRaisesTheOpenErrorAndKeepsTheDestination)
{
    qmtest::DataFolder dir;
    const QString missing = dir.file("missing.cds.enc");
    const QString dst = dir.write("missing.cds", kPrevious);
    // Both directions must fail with the same text, the file name included, before they touch the
    // destination.
    for (const bool encrypt : {true, false}) {
        try {
            auto cipher = makeCipher();
            encrypt ? cipher->EncryptFileW(missing, dst) : cipher->DecryptFileW(missing, dst);
            ADD_FAILURE() << "no error";
        } catch (const FileError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      "Cannot open file \"" + missing + "\". No such file or directory");
        }
        EXPECT_EQ(qmtest::readAll(dst), kPrevious);
    }
}

// A folder exists under the source name, so a mere check for existence would let it through. No
// output file may be left either.
TEST(CipherFailure, SourceThatIsAFolderCannotBeOpened)
{
    qmtest::DataFolder dir;
    QDir(dir.path()).mkdir("folder");
    EXPECT_THROW(makeCipher()->EncryptFileW(dir.file("folder"), dir.file("out")), FileError);
    EXPECT_FALSE(QFileInfo::exists(dir.file("out")));
}

TEST(CipherFailure, UnwritableDestinationRaisesAndChangesNothing)
{
    qmtest::DataFolder dir;
    const QByteArray plain("table contents");
    const QString src = dir.write("t.cds", plain);
    // The folder is not empty, so it cannot simply be replaced by a finished file.
    QDir(dir.path()).mkpath("t.cds.enc/inside"); // a folder where the file should go
    const QString validEnc = dir.file("valid.enc");
    // The decrypting cases need a source that decrypts well; otherwise they would fail on the
    // source and say nothing about the destination.
    makeCipher()->EncryptFileW(src, validEnc);

    struct Case {
        const char* name;
        bool encrypt;
        QString source, destination, reason;
    };
    const Case cases[] = {
        {"encrypt onto a folder", true, src, dir.file("t.cds.enc"), "Is a directory"},
        {"decrypt onto a folder", false, validEnc, dir.file("t.cds.enc"), "Is a directory"},
        {"folder of the destination missing", true, src, dir.file("nowhere/t.cds.enc"),
         "No such file or directory"},
        {"folder of the destination is a file", false, validEnc, dir.file("t.cds/x"),
         "Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            auto cipher = makeCipher();
            c.encrypt ? cipher->EncryptFileW(c.source, c.destination)
                      : cipher->DecryptFileW(c.source, c.destination);
            ADD_FAILURE() << "no error";
        } catch (const FileError& e) {
            const QString message = QString::fromUtf8(e.what());
            // The message must name the destination the caller asked for, not a temporary file,
            // and end with the system's reason.
            EXPECT_TRUE(message.contains(c.destination)) << e.what();
            EXPECT_TRUE(message.endsWith(c.reason)) << e.what();
        }
    }
    EXPECT_TRUE(QFileInfo(dir.file("t.cds.enc/inside")).isDir());
    EXPECT_EQ(qmtest::readAll(src), plain);
    EXPECT_EQ(cipher_test::strayFiles(dir.path(), {"t.cds", "t.cds.enc", "valid.enc"}),
              QStringList());
    // Looks inside the folder that blocked the destination as well, since a temporary file could
    // have been left there and not beside it.
    EXPECT_EQ(cipher_test::strayFiles(dir.file("t.cds.enc"), {"inside"}), QStringList());
}

// These failures come from the cipher itself and not from the file system, so they carry a code.
// An existing encrypted file must survive them.
TEST(CipherFailure, EncryptionFailuresKeepTheDestination)
{
    struct Case {
        const char* name;
        std::function<void(TAESEncryption&)> setup;
        QByteArray plain;
        int code; // 0: not an ECipherError
    };
    const Case cases[] = {
        {"random source fails",
         [](TAESEncryption& c) {
             // Only returns a code and leaves the buffer unfilled, so encryption has to stop
             // before it uses an IV.
             c.setRandomSource([](std::size_t, std::uint8_t*) { return CipherCode::RandomFailed; });
         },
         QByteArray("data"), CipherCode::RandomFailed},
        {"no padding, 15 bytes",
         [](TAESEncryption& c) { c.setPaddingMode(TPaddingMode::nopadding); }, QByteArray(15, 'x'),
         CipherCode::PlainLength},
    };
    qmtest::DataFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString src = dir.write("p", c.plain);
        const QString dst = dir.write("p.enc", kPrevious);
        auto cipher = makeCipher();
        // Runs after makeCipher, so the case's own setting replaces whatever was set there.
        c.setup(*cipher);
        try {
            cipher->EncryptFileW(src, dst);
            ADD_FAILURE() << "no error";
        } catch (const ECipherError& e) {
            EXPECT_EQ(e.Code(), c.code);
            EXPECT_EQ(QString::fromUtf8(e.what()), "error : " + cipherErrorText(c.code));
        }
        EXPECT_EQ(qmtest::readAll(dst), kPrevious);
        EXPECT_EQ(cipher_test::strayFiles(dir.path(), {"p", "p.enc"}), QStringList());
    }
}

TEST(CipherFailure, OperationWithoutAKeyIsRefused)
{
    qmtest::DataFolder dir;
    const QString src = dir.write("p", "data");
    const QString dst = dir.write("p.enc", kPrevious);
    TAESEncryption cipher; // a missing key must not mean a key of zeros
    // The error must be a std::runtime_error but not an ECipherError, so the handler for
    // ECipherError stands first and fails the test.
    try {
        cipher.EncryptFileW(src, dst);
        ADD_FAILURE() << "no error";
    } catch (const ECipherError&) {
        ADD_FAILURE() << "wrong error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Keylength incorrect, must be 16");
    }
    EXPECT_EQ(qmtest::readAll(dst), kPrevious);
}

TEST(CipherFailure, MessagesOfEveryCode)
{
    // Plain numbers and full texts instead of the named constants, so a changed constant or
    // message is noticed here. The tests above compare with cipherErrorText and would follow such
    // a change.
    const std::pair<int, const char*> texts[] = {
        {-12, "the generation of random int fails!"},
        {-207, "in AES, the cipher text must have a length multiple of 128 bits!"},
        {-208, "in AES, the cipher text cannot be decrypted because the padding is not correct!"},
        {-211,
         "in AES with no padding, the length of the clear text must be a multiple of 16 bytes!"},
        {-212,
         "in AES with IV in cipher text, the cipher text must have a length minimum 16 bytes!"},
    };
    for (const auto& [code, text] : texts) {
        const ECipherError e(code);
        EXPECT_EQ(e.Code(), code);
        EXPECT_EQ(std::string(e.what()), std::string("error : ") + text);
    }
}

} // namespace
