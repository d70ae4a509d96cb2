// File round trips of TAESEncryption: lengths, progress, the file layout, stream forms.

#include "CipherTestSupport.h"

#include "encryption/CatalogueKey.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QFile>

using namespace encryption;
using cipher_test::makeCipher;
using cipher_test::randomData;

namespace {

// Encrypts generated data to files or buffers with TAESEncryption, decrypts it again and compares
// the bytes, the sizes and the reported progress. The file tests each work in their own DataFolder
// and take ciphers from makeCipher, which sets a 16-character test key and can record progress
// through OnChange. The sizes follow one layout: a 16-byte IV, then the text padded to the next
// multiple of 16, with a whole extra block when it already is one. A table of SizeCase rows drives
// the main test; the others each pin one behaviour.
struct SizeCase {
    qint64 plain;
    qint64 encrypted;
    std::vector<int> encryptProgress;
    std::vector<int> decryptProgress;
};

TEST(CipherFile, RoundTripsWithLengthsAndProgress)
{
    // Progress is in whole percent, rounded down, and decryption counts the last block on its own.
    // For 400000 bytes, encryption reports 160000/400000 = 40, then 80 and 100. The encrypted file
    // has 400000 + 16 padding + 16 IV = 400032 bytes, so decryption reports 160000/400032 = 39,
    // then 79, then 400000/400032 = 99, and 100 with the last block.
    const SizeCase cases[] = {
        {0, 32, {100}, {100}},
        {15, 32, {100}, {100}},
        {16, 48, {100}, {33, 100}},
        {160000, 160032, {100}, {99, 100}},
        {160001, 160032, {99, 100}, {99, 100}},
        {400000, 400032, {40, 80, 100}, {39, 79, 99, 100}},
    };
    qmtest::DataFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        const QByteArray plain = randomData(c.plain, static_cast<unsigned>(c.plain));
        const QString src = dir.write("plain.cds", plain);
        const QString enc = dir.file("plain.cds.enc");
        const QString back = dir.file("back.cds");

        std::vector<int> progress;
        makeCipher(&progress)->EncryptFileW(src, enc);
        EXPECT_EQ(QFileInfo(enc).size(), c.encrypted);
        EXPECT_EQ(progress, c.encryptProgress);

        progress.clear();
        makeCipher(&progress)->DecryptFileW(enc, back);
        EXPECT_EQ(progress, c.decryptProgress);
        EXPECT_EQ(qmtest::readAll(back), plain);
        EXPECT_EQ(qmtest::readAll(src), plain); // the source is never changed
        EXPECT_EQ(cipher_test::strayFiles(dir.path(), {"plain.cds", "plain.cds.enc", "back.cds"}),
                  QStringList());
    }
}

TEST(CipherFile, EveryOperationStartsProgressAtZero)
{
    qmtest::DataFolder dir;
    const QString src = dir.write("a", randomData(100, 1));
    std::vector<int> progress;
    // One cipher has to do both operations for the reset to show. Only changes are recorded: the
    // first operation starts at 0 already and adds nothing, while the second drops from 100 to 0
    // and so adds the 0 in the middle.
    auto cipher = makeCipher(&progress);
    cipher->EncryptFileW(src, dir.file("a.enc"));
    cipher->DecryptFileW(dir.file("a.enc"), dir.file("b"));
    // 96 of 100 bytes, then padding; then 96 of 128 bytes, then the last block.
    EXPECT_EQ(progress, (std::vector<int>{96, 100, 0, 75, 100}));
}

TEST(CipherFile, EveryPathReadsWhatEveryPathWrote)
{
    qmtest::DataFolder dir;
    const QByteArray plain = randomData(160001, 5); // a whole chunk, then a partial block
    const QString src = dir.write("p", plain);
    for (const AesBackend writer : cipher_test::kAllBackends)
        for (const AesBackend reader : cipher_test::kAllBackends) {
            if (!aesBackendAvailable(writer) || !aesBackendAvailable(reader))
                continue;
            SCOPED_TRACE(testing::Message() << cipher_test::backendName(writer) << " wrote, "
                                            << cipher_test::backendName(reader) << " read");
            {
                // The inner block ends this guard before the reader's is made. A BackendGuard
                // clears the forced choice when destroyed, so overlapping guards would undo each
                // other.
                cipher_test::BackendGuard guard(writer);
                makeCipher()->EncryptFileW(src, dir.file("p.enc"));
            }
            cipher_test::BackendGuard guard(reader);
            makeCipher()->DecryptFileW(dir.file("p.enc"), dir.file("back"));
            EXPECT_EQ(qmtest::readAll(dir.file("back")), plain);
        }
}

TEST(CipherFile, EmptyFileIsTheIvAndOneBlockOfPadding)
{
    qmtest::DataFolder dir;
    const QString src = dir.write("empty", {});
    auto cipher = makeCipher();
    cipher->EncryptFileW(src, dir.file("empty.enc"));
    const QByteArray enc = qmtest::readAll(dir.file("empty.enc"));
    // Fatal, because the code below reads bytes 16 to 31 directly.
    ASSERT_EQ(enc.size(), 32);

    // The block after the IV decrypts (CBC, chaining value = IV) to sixteen bytes of 16.
    const QByteArray key = cipher_test::kTestKey.toLatin1();
    KeySchedule ks;
    ExpandKey(reinterpret_cast<const std::uint8_t*>(key.constData()), ks, 4);
    std::uint8_t cv[16], block[16];
    std::memcpy(cv, enc.constData(), 16);
    DecryptBlockInMode(reinterpret_cast<const std::uint8_t*>(enc.constData()) + 16, block, ks, 4,
                       TAESType::atCBC, cv);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(block), 16), QByteArray(16, '\x10'));

    cipher->DecryptFileW(dir.file("empty.enc"), dir.file("back"));
    // QFileInfo::size() is also 0 for a file that does not exist, so this check is what proves
    // that an empty file was written.
    EXPECT_TRUE(QFileInfo(dir.file("back")).isFile());
    EXPECT_EQ(QFileInfo(dir.file("back")).size(), 0);
}

TEST(CipherFile, TwoEncryptionsOfOneFileDifferAndBothDecrypt)
{
    qmtest::DataFolder dir;
    const QByteArray plain = randomData(1000, 3);
    const QString src = dir.write("f", plain);
    auto cipher = makeCipher();
    cipher->EncryptFileW(src, dir.file("one"));
    cipher->EncryptFileW(src, dir.file("two"));
    const QByteArray one = qmtest::readAll(dir.file("one"));
    const QByteArray two = qmtest::readAll(dir.file("two"));
    EXPECT_NE(one.left(16), two.left(16)); // a new IV each time
    EXPECT_NE(one.mid(16), two.mid(16));
    cipher->DecryptFileW(dir.file("one"), dir.file("b1"));
    cipher->DecryptFileW(dir.file("two"), dir.file("b2"));
    EXPECT_EQ(qmtest::readAll(dir.file("b1")), plain);
    EXPECT_EQ(qmtest::readAll(dir.file("b2")), plain);
}

TEST(CipherFile, ExistingDestinationIsReplacedNotAppended)
{
    qmtest::DataFolder dir;
    const QByteArray plain("short");
    const QString src = dir.write("s", plain);
    // Both old files are longer than what replaces them: 5 bytes of text become 16 + 16 = 32, then
    // 5 again. Writing over them without cutting them short would leave x or y bytes behind the
    // result.
    const QString enc = dir.write("s.enc", QByteArray(5000, 'x'));
    const QString back = dir.write("back", QByteArray(7000, 'y'));
    auto cipher = makeCipher();
    cipher->EncryptFileW(src, enc);
    EXPECT_EQ(QFileInfo(enc).size(), 32);
    cipher->DecryptFileW(enc, back);
    EXPECT_EQ(qmtest::readAll(back), plain);
}

TEST(CipherFile, EncryptingAFileOntoItselfWorks)
{
    qmtest::DataFolder dir;
    // More than one chunk of 160000, so part of the source is still unread when the first output
    // is ready; writing that straight onto the source would destroy it. 170000 is also 10625 whole
    // blocks, so padding adds a full 16 bytes.
    const QByteArray plain = randomData(170000, 9);
    const QString path = dir.write("same", plain);
    auto cipher = makeCipher();
    cipher->EncryptFileW(path, path);
    EXPECT_EQ(QFileInfo(path).size(), 170016 + 16);
    cipher->DecryptFileW(path, path);
    EXPECT_EQ(qmtest::readAll(path), plain);
}

TEST(CipherStream, StreamFormsStartAtZeroAndMatchTheFileLayout)
{
    const QByteArray plain = randomData(33333, 4);
    QByteArray srcBytes = plain, encBytes, backBytes;
    QBuffer src(&srcBytes), enc(&encBytes), back(&backBytes);
    src.open(QIODevice::ReadOnly);
    src.seek(src.size()); // left at the end by an earlier reader
    enc.open(QIODevice::ReadWrite);
    back.open(QIODevice::WriteOnly);
    auto cipher = makeCipher();
    cipher->EncryptStream(src, enc);
    EXPECT_EQ(encBytes.size(), 16 + 33344);
    cipher->DecryptStream(enc, back); // enc's position is at its end here
    EXPECT_EQ(backBytes, plain);
}

// A buffer that calls itself sequential, as a pipe or socket does. Such a device has no known full
// size, so the cipher cannot tell beforehand how much will come.
class SequentialBuffer : public QBuffer {
public:
    using QBuffer::QBuffer;
    bool isSequential() const override { return true; }
};

TEST(CipherStream, SourceOfUnknownSizeIsRefused)
{
    QByteArray in("data"), out;
    SequentialBuffer src(&in);
    QBuffer dst(&out);
    src.open(QIODevice::ReadOnly);
    dst.open(QIODevice::WriteOnly);
    EXPECT_THROW(makeCipher()->EncryptStream(src, dst), std::invalid_argument);
    // The refusal has to come before the IV is written, or the target would hold 16 stray bytes.
    EXPECT_TRUE(out.isEmpty());
}

TEST(CatalogueKey, IsSixteenCharactersAndAcceptedAsKey)
{
    const QString key = CatalogueKey();
    EXPECT_EQ(key.size(), 16); // the value itself is never printed
    TAESEncryption cipher;
    EXPECT_NO_THROW(cipher.setKey(key));
    // The tests must not run on the build's key, so the two have to differ.
    EXPECT_NE(cipher.key(), cipher_test::kTestKey);
}

} // namespace
