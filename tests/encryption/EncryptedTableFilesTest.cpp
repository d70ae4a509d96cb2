// The encrypted-table rule from opening to exit, as a table of starting situations.

#include "CipherTestSupport.h"

#include "encryption/EncryptedTableFiles.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <optional>

using namespace encryption;
using OpenSource = EncryptedTableFiles::OpenSource;
using cipher_test::makeCipher;

namespace {

const QByteArray kPlainV1("plain rows saved by an earlier run");
const QByteArray kEncV2("rows held in the encrypted copy");
const QByteArray kSaved(" + a row saved in this run");

enum class EncCopy { None, Readable, Unreadable };
enum class Newer { Plain, Enc };

struct LifecycleCase {
    const char* name;
    bool plain;
    EncCopy enc;
    Newer newer;
    bool encryptionOn;
    std::optional<OpenSource> opened; // nullopt: the open throws
    QByteArray plainAfterOpen;        // empty: no plain file
    bool encryptedAtExit;
};

void setModified(const QString& path, qint64 secondsAgo)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo),
                              QFileDevice::FileModificationTime));
}

QByteArray encryptedBytes(const QString& key, const QByteArray& plain,
                          const qmtest::DataFolder& dir)
{
    const QString src = dir.write("scratch", plain);
    TAESEncryption cipher;
    cipher.setKey(key);
    cipher.EncryptFileW(src, dir.file("scratch.enc"));
    const QByteArray bytes = qmtest::readAll(dir.file("scratch.enc"));
    QFile::remove(src);
    QFile::remove(dir.file("scratch.enc"));
    return bytes;
}

QByteArray decrypted(const QString& encPath, const qmtest::DataFolder& dir)
{
    makeCipher()->DecryptFileW(encPath, dir.file("check"));
    const QByteArray bytes = qmtest::readAll(dir.file("check"));
    QFile::remove(dir.file("check"));
    return bytes;
}

TEST(EncryptedTables, LifecycleFromOpenToExit)
{
    const QByteArray v1 = kPlainV1, v2 = kEncV2;
    const LifecycleCase cases[] = {
        {"only .enc", false, EncCopy::Readable, Newer::Enc, true, OpenSource::Decrypted, v2, true},
        {"both, .enc newer", true, EncCopy::Readable, Newer::Enc, true, OpenSource::Decrypted, v2,
         true},
        {"both, plain newer", true, EncCopy::Readable, Newer::Plain, true, OpenSource::Plain, v1,
         true},
        {"only plain", true, EncCopy::None, Newer::Plain, true, OpenSource::Plain, v1, true},
        {"neither", false, EncCopy::None, Newer::Plain, true, OpenSource::Missing, {}, true},
        {".enc unreadable, plain older", true, EncCopy::Unreadable, Newer::Enc, true, std::nullopt,
         v1, false},
        {".enc unreadable, no plain",
         false,
         EncCopy::Unreadable,
         Newer::Enc,
         true,
         std::nullopt,
         {},
         false},
        {".enc unreadable, plain newer", true, EncCopy::Unreadable, Newer::Plain, true,
         OpenSource::Plain, v1, false},
        {"encryption off, only .enc",
         false,
         EncCopy::Readable,
         Newer::Enc,
         false,
         OpenSource::Missing,
         {},
         false},
        {"encryption off, both", true, EncCopy::Readable, Newer::Enc, false, OpenSource::Plain, v1,
         false},
        {"encryption off, only plain", true, EncCopy::None, Newer::Plain, false, OpenSource::Plain,
         v1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qmtest::DataFolder dir;
        const QString plain = dir.file("MediaD.cds");
        const QString enc = EncryptedTableFiles::encryptedPathOf(plain);
        if (c.plain) {
            dir.write("MediaD.cds", kPlainV1);
            setModified(plain, c.newer == Newer::Plain ? 60 : 3600);
        }
        if (c.enc != EncCopy::None) {
            // An unreadable copy is cut inside its last block: a wrong key alone would decrypt
            // to valid-looking padding about once in 256 runs.
            QByteArray bytes = encryptedBytes(cipher_test::kTestKey, kEncV2, dir);
            if (c.enc == EncCopy::Unreadable)
                bytes.chop(5);
            dir.write("MediaD.cds.enc", bytes);
            setModified(enc, c.newer == Newer::Enc ? 60 : 3600);
        }
        const QByteArray encBefore = qmtest::readAll(enc);

        auto cipher = makeCipher();
        EncryptedTableFiles tables(*cipher);
        std::optional<OpenSource> opened;
        try {
            opened = tables.prepareForOpen(plain, c.encryptionOn);
        } catch (const ECipherError& e) {
            EXPECT_EQ(e.Code(), CipherCode::CipherLength);
        }
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(QFileInfo::exists(plain), !c.plainAfterOpen.isEmpty());
        EXPECT_EQ(qmtest::readAll(plain), c.plainAfterOpen);
        EXPECT_EQ(qmtest::readAll(enc), encBefore); // opening never changes the .enc

        // The table is saved during the run (created when it was missing), closed, and the
        // program exits with encryption on.
        const QByteArray saved = c.plainAfterOpen + kSaved;
        dir.write("MediaD.cds", saved);
        const auto result = tables.encryptAtExit({plain});

        if (c.encryptedAtExit) {
            EXPECT_EQ(result.encrypted, QStringList{plain});
            EXPECT_TRUE(result.leftPlain.isEmpty()) << result.leftPlain.join('\n').toStdString();
            EXPECT_FALSE(QFileInfo::exists(plain));
            EXPECT_EQ(decrypted(enc, dir), saved);
        } else {
            EXPECT_TRUE(result.encrypted.isEmpty());
            ASSERT_EQ(result.leftPlain.size(), 1);
            EXPECT_TRUE(result.leftPlain[0].startsWith(plain + ": "));
            EXPECT_EQ(qmtest::readAll(plain), saved);
            EXPECT_EQ(qmtest::readAll(enc), encBefore); // never overwritten
        }
        EXPECT_EQ(cipher_test::strayFiles(dir.path(), {"MediaD.cds", "MediaD.cds.enc"}),
                  QStringList());
    }
}

TEST(EncryptedTables, ReopeningInTheSameRunKeepsItsSaves)
{
    qmtest::DataFolder dir;
    const QString plain = dir.file("SlideShows.cds");
    dir.write("SlideShows.cds.enc", encryptedBytes(cipher_test::kTestKey, kEncV2, dir));
    auto cipher = makeCipher();
    EncryptedTableFiles tables(*cipher);
    EXPECT_EQ(tables.prepareForOpen(plain, true), OpenSource::Decrypted);
    dir.write("SlideShows.cds", kEncV2 + kSaved); // saved by the builder
    EXPECT_EQ(tables.prepareForOpen(plain, true), OpenSource::Plain);
    EXPECT_EQ(qmtest::readAll(plain), kEncV2 + kSaved);
}

TEST(EncryptedTables, SavesSurviveExitAndTheNextStart)
{
    qmtest::DataFolder dir;
    const QStringList files = {dir.file("MediaD.cds"), dir.file("MediaH.cds")};
    dir.write("MediaD.cds", "items");
    dir.write("MediaH.cds", "headers");
    {
        auto cipher = makeCipher();
        EncryptedTableFiles run1(*cipher);
        for (const QString& f : files)
            EXPECT_EQ(run1.prepareForOpen(f, true), OpenSource::Plain);
        const auto result =
            run1.encryptAtExit(files + QStringList{QString(), dir.file("SlideShows.cds")});
        EXPECT_EQ(result.encrypted, files); // empty names and missing files are skipped
        EXPECT_TRUE(result.leftPlain.isEmpty());
    }
    auto cipher = makeCipher();
    EncryptedTableFiles run2(*cipher);
    for (const QString& f : files)
        EXPECT_EQ(run2.prepareForOpen(f, true), OpenSource::Decrypted);
    EXPECT_EQ(qmtest::readAll(files[0]), "items");
    EXPECT_EQ(qmtest::readAll(files[1]), "headers");
}

TEST(EncryptedTables, FailedEncryptionAtExitKeepsThePlainFileAndGoesOn)
{
    qmtest::DataFolder dir;
    const QString items = dir.write("MediaD.cds", "items");
    const QString headers = dir.write("MediaH.cds", "headers");
    // A link into a missing folder: no ".enc" exists, yet none can be written there.
    ASSERT_TRUE(QFile::link(dir.file("missing/MediaD.cds.enc"), dir.file("MediaD.cds.enc")));
    auto cipher = makeCipher();
    EncryptedTableFiles tables(*cipher);
    const auto result = tables.encryptAtExit({items, headers});
    EXPECT_EQ(result.encrypted, QStringList{headers});
    ASSERT_EQ(result.leftPlain.size(), 1);
    EXPECT_TRUE(result.leftPlain[0].startsWith(items + ": Cannot create file"))
        << result.leftPlain[0].toStdString();
    EXPECT_EQ(qmtest::readAll(items), "items");
    EXPECT_TRUE(QFileInfo(dir.file("MediaD.cds.enc")).isSymLink());
}

} // namespace
