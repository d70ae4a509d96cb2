// The encrypted-table rule from opening to exit over real table files: what is proven before it
// replaces a plain file, which copy wins, the keys, links and file modes.

#include "CipherTestSupport.h"

#include "encryption/EncryptedCopyTag.h"
#include "encryption/EncryptedTableFiles.h"
#include "platform/table/TableFiles.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <functional>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>

using namespace encryption;
using OpenSource = EncryptedTableFiles::OpenSource;
using platform::FieldType;
using platform::TClientDataSet;

namespace {

// Builds real table files and ".enc" files, runs EncryptedTableFiles over them and checks which
// copy is opened, what stays untouched and what exit leaves behind. prepareForOpen turns the
// ".enc" into a plain file or keeps the plain one; encryptAtExit later turns the plain file into
// the ".enc" with its tag and deletes it. A test that makes both calls does so on one
// EncryptedTableFiles, as one run of the program would. Fixture holds that object with its cipher
// and keyring, while the helpers before it write, read and encrypt tables on their own.
const QString kUserKey = QStringLiteral("User-key-16chars");
const QString kOldKey = QStringLiteral("Old-build-key-16");
// Not among the keys of TestKeyring, so a file made with it has to stay unread. All three keys
// have 16 characters, the length TAESEncryption asks for by default.
const QString kOtherKey = QStringLiteral("Someone-else-key");

// The user's key, then the old build key, as a keyring gives them.
class TestKeyring : public CatalogueKeyring {
public:
    QStringList decryptionKeys() override { return {kUserKey, kOldKey}; }
    QString encryptionKey() override
    {
        // Only encrypting fails when locked; decryptionKeys still answers. The text of the
        // exception turns up in the reason given for a file left plain.
        if (locked)
            throw std::runtime_error("the keyring is locked");
        return kUserKey;
    }
    bool locked = false;
};

std::vector<platform::TFieldDef> itemDefs()
{
    return {
        {"ID", FieldType::AutoInc}, {"Name", FieldType::String, 50}, {"Notes", FieldType::Memo}};
}

// Creates the table from nothing and adds one row for each name; an empty list gives a table
// without rows. ID is left to the AutoInc field and Notes stays unset.
void writeTable(const QString& path, const QStringList& names,
                std::vector<platform::TFieldDef> defs = itemDefs())
{
    TClientDataSet t;
    t.SetFieldDefs(std::move(defs));
    t.SetFileName(path);
    t.CreateDataSet();
    for (const QString& n : names) {
        t.Append();
        t.FieldByName("Name").SetAsString(n);
        t.Post();
    }
    t.Close();
}

QStringList namesIn(const QString& path)
{
    TClientDataSet t;
    t.SetFieldDefs(itemDefs());
    t.SetFileName(path);
    t.Open();
    QStringList names;
    for (t.First(); !t.Eof(); t.Next())
        names << t.FieldByName("Name").AsString();
    return names;
}

// Plays the part of a save by the program: it opens the existing file and adds a row, where
// writeTable would create the table anew. The descent recorded in the file has to survive this.
void appendName(const QString& path, const QString& name)
{
    TClientDataSet t;
    t.SetFieldDefs(itemDefs());
    t.SetFileName(path);
    t.Open();
    t.Append();
    t.FieldByName("Name").SetAsString(name);
    t.Post();
    t.Close();
}

// Works on a scratch file beside the plain one and removes it, because later checks count every
// unexpected file in the folder as left behind.
QByteArray encryptWith(const QString& key, const QString& plainPath)
{
    TAESEncryption cipher;
    cipher.setKey(key);
    const QString enc = plainPath + ".scratch";
    cipher.EncryptFileW(plainPath, enc);
    const QByteArray bytes = qmtest::readAll(enc);
    QFile::remove(enc);
    return bytes;
}

// The encryption with key of a table holding names.
QByteArray encryptedTable(const QString& key, const QStringList& names,
                          const qmtest::DataFolder& dir,
                          std::vector<platform::TFieldDef> defs = itemDefs())
{
    const QString scratch = dir.file("scratch.cds");
    writeTable(scratch, names, std::move(defs));
    const QByteArray bytes = encryptWith(key, scratch);
    QFile::remove(scratch);
    return bytes;
}

// Gives the decrypted bytes and not the rows, so callers can compare them with the very file that
// was encrypted. Bad padding raises ECipherError.
QByteArray decryptWith(const QString& key, const QString& encPath, const qmtest::DataFolder& dir)
{
    TAESEncryption cipher;
    cipher.setKey(key);
    cipher.DecryptFileW(encPath, dir.file("check"));
    const QByteArray bytes = qmtest::readAll(dir.file("check"));
    QFile::remove(dir.file("check"));
    return bytes;
}

void setModified(const QString& path, qint64 secondsAgo)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo),
                              QFileDevice::FileModificationTime));
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // Drops the file type bits and keeps the permission, setuid, setgid and sticky bits, so that a
    // mode can be compared with a plain 0600.
    return st.st_mode & 07777;
}

QStringList keptFiles(const qmtest::DataFolder& dir)
{
    return QDir(dir.path()).entryList({"MediaD-kept-*.cds"}, QDir::Files);
}

// Members are built in the order written: plain needs dir, enc needs plain, and files is given
// cipher and keys, so those come before it and outlive it.
struct Fixture {
    qmtest::DataFolder dir;
    QString plain = dir.file("MediaD.cds");
    QString enc = EncryptedTableFiles::encryptedPathOf(plain);
    TestKeyring keys;
    TAESEncryption cipher;
    EncryptedTableFiles files{cipher, keys};

    void writeEnc(const QStringList& names, const QString& key = kUserKey)
    {
        // Writes only the ".enc", with no tag beside it. Each call has a fresh IV, so a second
        // call makes a different file even for the same rows.
        dir.write("MediaD.cds.enc", encryptedTable(key, names, dir));
    }
    // A plain file made from the ".enc" by an earlier run, with that run's saves.
    void plainFromEnc(const QStringList& saved)
    {
        TestKeyring k;
        TAESEncryption c;
        // Separate objects, so the fixture's own files member knows nothing of this run and must
        // learn the descent from the plain file itself.
        EncryptedTableFiles earlier(c, k);
        ASSERT_EQ(earlier.prepareForOpen(plain, true, itemDefs()), OpenSource::Decrypted);
        for (const QString& n : saved)
            appendName(plain, n);
    }
};

TEST(EncryptedTables, WhichCopyIsOpened)
{
    struct Case {
        const char* name;
        std::function<void(Fixture&)> setUp;
        bool encryptionOn;
        OpenSource opened;
        QStringList rows; // in the plain file after the open
        bool kept;        // the plain file found was kept under a dated name
        bool encryptable; // exit may write the ".enc"
    };
    // A copy that stands alone is used. With both present, the plain file wins if it descends from
    // this very ".enc" or if encryption is off; otherwise the ".enc" wins and the plain file is
    // set aside. File times play no part: one case makes the ".enc" newer and still opens the
    // plain file, the next makes it an hour older and still opens the ".enc".
    const Case cases[] = {
        {"only .enc",
         [](Fixture& f) {
             f.writeEnc({"a", "b"});
         },
         true,
         OpenSource::Decrypted,
         {"a", "b"},
         false,
         true},
        {"plain descends from the .enc, with saves",
         [](Fixture& f) {
             f.writeEnc({"a", "b"});
             f.plainFromEnc({"c"});
             setModified(f.enc, 0); // newer than the plain file: descent decides, not time
         },
         true,
         OpenSource::Plain,
         {"a", "b", "c"},
         false,
         true},
        {"plain written apart from the .enc, newer",
         [](Fixture& f) {
             f.writeEnc({"a", "b"});
             writeTable(f.plain, {});
             setModified(f.enc, 3600);
         },
         true,
         OpenSource::Conflict,
         {"a", "b"},
         true,
         true},
        {"plain descends from an earlier .enc",
         [](Fixture& f) {
             f.writeEnc({"a"});
             f.plainFromEnc({"x"});
             // The plain file now carries the fingerprint of the ".enc" that was replaced, so its
             // saved x does not build on the current one.
             f.writeEnc({"a", "b"});
         },
         true,
         OpenSource::Conflict,
         {"a", "b"},
         true,
         true},
        {"plain is not a table file",
         [](Fixture& f) {
             f.writeEnc({"a"});
             f.dir.write("MediaD.cds", "junk");
         },
         true,
         OpenSource::Conflict,
         {"a"},
         true,
         true},
        {"only plain",
         [](Fixture& f) { writeTable(f.plain, {"p"}); },
         true,
         OpenSource::Plain,
         {"p"},
         false,
         true},
        {"neither", [](Fixture&) {}, true, OpenSource::Missing, {}, false, true},
        {"encryption off, only .enc",
         [](Fixture& f) {
             f.writeEnc({"a", "b"});
         },
         false,
         OpenSource::Decrypted,
         {"a", "b"},
         false,
         true},
        {"encryption off, plain apart from the .enc",
         [](Fixture& f) {
             f.writeEnc({"a", "b"});
             // Neither file contains the other's rows. With encryption off p is used, and exit
             // must leave both files, as writing the ".enc" would lose a and b.
             writeTable(f.plain, {"p"});
         },
         false,
         OpenSource::Plain,
         {"p"},
         false,
         false},
        {"encryption off, plain descends",
         [](Fixture& f) {
             f.writeEnc({"a"});
             f.plainFromEnc({"c"});
         },
         false,
         OpenSource::Plain,
         {"a", "c"},
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        c.setUp(f);
        const QByteArray plainBefore =
            QFileInfo::exists(f.plain) ? qmtest::readAll(f.plain) : QByteArray();
        const QByteArray encBefore =
            QFileInfo::exists(f.enc) ? qmtest::readAll(f.enc) : QByteArray();

        EXPECT_EQ(f.files.prepareForOpen(f.plain, c.encryptionOn, itemDefs()), c.opened);
        if (c.opened != OpenSource::Missing) {
            EXPECT_EQ(namesIn(f.plain), c.rows);
        } else {
            EXPECT_FALSE(QFileInfo::exists(f.plain));
        }
        EXPECT_EQ(QFileInfo::exists(f.enc) ? qmtest::readAll(f.enc) : QByteArray(), encBefore);
        if (c.opened == OpenSource::Decrypted || c.opened == OpenSource::Conflict) {
            // The fingerprint stored in the plain file is what ties it to this ".enc"; a later
            // open needs it to tell descent from conflict.
            EXPECT_EQ(platform::TableFileMetadata(f.plain, EncryptedTableFiles::kFingerprintKey),
                      fileFingerprint(f.enc));
            EXPECT_EQ(modeOf(f.plain), mode_t(0600));
        }
        const QStringList kept = keptFiles(f.dir);
        const QStringList notices = f.files.takeNotices();
        if (c.kept) {
            ASSERT_EQ(kept.size(), 1);
            EXPECT_EQ(qmtest::readAll(f.dir.file(kept[0])), plainBefore);
            ASSERT_EQ(notices.size(), 1);
            for (const QString& name : {f.plain, f.enc, f.dir.file(kept[0])})
                EXPECT_TRUE(notices[0].contains('"' + name + '"')) << notices[0].toStdString();
        } else {
            EXPECT_TRUE(kept.isEmpty());
            EXPECT_TRUE(notices.isEmpty());
        }

        // The table is saved during the run (created when it was missing); then the program
        // exits with encryption on.
        if (!QFileInfo::exists(f.plain))
            writeTable(f.plain, {});
        // The save changes the bytes, so the decryption below can only match if exit took the file
        // as it is now and not the copy found at the open.
        appendName(f.plain, "saved");
        const QByteArray saved = qmtest::readAll(f.plain);
        const auto result = f.files.encryptAtExit({f.plain});
        if (c.encryptable) {
            EXPECT_EQ(result.encrypted, QStringList{f.plain});
            EXPECT_TRUE(result.leftPlain.isEmpty()) << result.leftPlain.join('\n').toStdString();
            EXPECT_FALSE(QFileInfo::exists(f.plain));
            EXPECT_EQ(decryptWith(kUserKey, f.enc, f.dir), saved);
            // The tag on disk must belong to the new ".enc" and the user's key; one left over from
            // earlier bytes would make the next open refuse the file.
            EXPECT_EQ(storedTag(f.enc), encryptedCopyTag(f.enc, kUserKey));
        } else {
            ASSERT_EQ(result.leftPlain.size(), 1);
            EXPECT_TRUE(result.leftPlain[0].startsWith(f.plain + ": "));
            EXPECT_EQ(qmtest::readAll(f.plain), saved);
            EXPECT_EQ(qmtest::readAll(f.enc), encBefore);
        }
        EXPECT_EQ(cipher_test::strayFiles(
                      f.dir.path(),
                      QStringList{"MediaD.cds", "MediaD.cds.enc", "MediaD.cds.enc.tag"} + kept),
                  QStringList());
    }
}

// A tag is checked with each key in turn: the key it was made with must also decrypt the file.
TEST(EncryptedTables, OnlyAKeyWhoseTagMatchesDecrypts)
{
    struct Case {
        const char* name;
        QString encryptedWith;
        QString taggedWith; // empty: a tag of other bytes
        bool opens;
    };
    // In the third row the old key fits the tag but does not decrypt, while the user's key
    // decrypts but does not fit the tag. No single key does both, so the file is refused. In the
    // last row no key of the keyring fits the tag at all.
    const Case cases[] = {
        {"user key, its tag", kUserKey, kUserKey, true},
        {"old key, its tag", kOldKey, kOldKey, true},
        {"user key, tagged with the old key", kUserKey, kOldKey, false},
        {"user key, a tag of other bytes", kUserKey, {}, false},
        {"another key, tagged with it", kOtherKey, kOtherKey, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.writeEnc({"a", "b"}, c.encryptedWith);
        const QString other = f.dir.write("other", "other bytes");
        // The tag file holds the text from encryptedCopyTag and a line end. With taggedWith empty
        // the tag is made over the file named other with the user's key, so the key is right and
        // the bytes are not.
        f.dir.write("MediaD.cds.enc.tag",
                    encryptedCopyTag(c.taggedWith.isEmpty() ? other : f.enc,
                                     c.taggedWith.isEmpty() ? kUserKey : c.taggedWith) +
                        '\n');
        QFile::remove(other);
        const QByteArray tagBefore = qmtest::readAll(tagPathOf(f.enc));
        if (c.opens) {
            EXPECT_EQ(f.files.prepareForOpen(f.plain, true, itemDefs()), OpenSource::Decrypted);
            EXPECT_EQ(namesIn(f.plain), (QStringList{"a", "b"}));
            continue;
        }
        try {
            f.files.prepareForOpen(f.plain, true, itemDefs());
            ADD_FAILURE() << "opened";
        } catch (const std::exception& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains("could not be read")) << e.what();
        }
        EXPECT_FALSE(QFileInfo::exists(f.plain));
        // The run goes on and makes a new table; exit must neither encrypt it over the unread
        // ".enc" nor renew the tag.
        writeTable(f.plain, {"new"});
        EXPECT_TRUE(f.files.encryptAtExit({f.plain}).encrypted.isEmpty());
        EXPECT_EQ(qmtest::readAll(tagPathOf(f.enc)), tagBefore);
    }
}

// What the README tells the user to type to check a tag by hand gives the tag.
TEST(EncryptedTables, OpenSslComputesTheTagByHand)
{
    Fixture f;
    writeTable(f.plain, {"a"});
    ASSERT_EQ(f.files.encryptAtExit({f.plain}).encrypted, QStringList{f.plain});
    const QString keyHex = QString::fromLatin1(kUserKey.toLatin1().toHex());
    // Returns the first 64 characters of the output: with -r openssl prints the digest before the
    // file name, and the 32 bytes of SHA-256 make 64 hex digits.
    const auto hmac = [](const QString& hexKey, const QString& file) {
        QByteArray out;
        EXPECT_EQ(qmtest::runProgram("openssl",
                                     {"dgst", "-sha256", "-mac", "HMAC", "-macopt",
                                      "hexkey:" + hexKey, "-r", file},
                                     &out),
                  0)
            << out.constData();
        return out.left(64);
    };
    // Two steps: an HMAC of a fixed purpose text under the user's key gives the tag key, and an
    // HMAC of the whole ".enc" under that key gives the tag. The first result is hex already and
    // goes into hexkey as it stands.
    const QByteArray tagKey =
        hmac(keyHex, f.dir.write("purpose", QByteArrayLiteral("Quillmere .enc tag")));
    EXPECT_EQ(hmac(QString::fromLatin1(tagKey), f.enc) + '\n', qmtest::readAll(tagPathOf(f.enc)));
}

// A ".enc" whose decryption with the user's key passes the padding check yet is not the table.
QByteArray wrongKeyPassingPadding(const qmtest::DataFolder& dir)
{
    const QString table = dir.file("probe.cds");
    writeTable(table, {"a"});
    QByteArray found;
    // About one wrong-key decryption in 256 ends in valid padding, so a few hundred rounds usually
    // do; 5000 failures in a row have a chance of roughly 3 in a billion.
    for (int attempt = 0; attempt < 5000 && found.isEmpty(); ++attempt) {
        QByteArray bytes = encryptWith(kOtherKey, table); // a new IV each time
        TAESEncryption cipher;
        cipher.setKey(kUserKey);
        QBuffer in(&bytes), sink;
        in.open(QIODevice::ReadOnly);
        sink.open(QIODevice::WriteOnly);
        try {
            // Throws on bad padding, so the next line is reached only for a file worth keeping.
            // What was decrypted into sink does not matter.
            cipher.DecryptStream(in, sink);
            found = bytes;
        } catch (const ECipherError&) {
        }
    }
    QFile::remove(table);
    EXPECT_FALSE(found.isEmpty()) << "no wrong-key file passed the padding check";
    return found;
}

TEST(EncryptedTables, AnUnprovenCopyChangesNothingAndIsNeverWrittenOver)
{
    struct Source {
        const char* name;
        std::function<QByteArray(const qmtest::DataFolder&)> bytes;
    };
    const Source sources[] = {
        {"wrong key, padding passes", wrongKeyPassingPadding},
        {"a flipped middle block",
         [](const qmtest::DataFolder& dir) {
             QByteArray b = encryptedTable(kUserKey, {"a", "b"}, dir);
             // Garbles the 16 bytes at the start of the fourth page (the data table's).
             const qsizetype at = 16 + 16384 * 3 + 5;
             // Byte 16 + 49152 + 5 = 49173 lies in the cipher block of plain bytes 49152 to 49167.
             // CBC garbles that block and flips one bit in the next, but the padding at the end
             // stays whole, so the padding check cannot notice the damage.
             b[at] = char(b[at] ^ 0x01);
             return b;
         }},
        {"the right key over something else",
         [](const qmtest::DataFolder& dir) {
             return encryptWith(kUserKey, dir.write("other.bin", QByteArray(40000, 'o')));
         }},
        {"a table with other fields",
         [](const qmtest::DataFolder& dir) {
             // Decrypts to a sound table that lacks Notes, so it takes a comparison with
             // itemDefs() to turn it down.
             return encryptedTable(kUserKey, {"a"}, dir,
                                   {{"ID", FieldType::AutoInc}, {"Name", FieldType::String, 50}});
         }},
    };
    for (const Source& s : sources) {
        // With an older plain file present, the open could fall back to its stale rows or replace
        // them. It must do neither, but fail and leave both files.
        for (bool plainOlder : {false, true}) {
            SCOPED_TRACE(std::string(s.name) + (plainOlder ? ", plain older" : ", no plain"));
            Fixture f;
            f.dir.write("MediaD.cds.enc", s.bytes(f.dir));
            QFile::remove(f.dir.file("other.bin"));
            if (plainOlder) {
                writeTable(f.plain, {"older"});
                setModified(f.plain, 3600);
            }
            const QByteArray plainBefore = plainOlder ? qmtest::readAll(f.plain) : QByteArray();
            const QByteArray encBefore = qmtest::readAll(f.enc);
            try {
                f.files.prepareForOpen(f.plain, true, itemDefs());
                ADD_FAILURE() << "opened";
            } catch (const std::exception& e) {
                const QString message = QString::fromUtf8(e.what());
                EXPECT_TRUE(message.contains('"' + f.enc + '"')) << e.what();
                EXPECT_TRUE(message.contains("kept as they were")) << e.what();
            }
            EXPECT_EQ(QFileInfo::exists(f.plain), plainOlder);
            if (plainOlder) {
                EXPECT_EQ(qmtest::readAll(f.plain), plainBefore);
            }
            EXPECT_EQ(qmtest::readAll(f.enc), encBefore);
            EXPECT_EQ(cipher_test::strayFiles(f.dir.path(), {"MediaD.cds", "MediaD.cds.enc"}),
                      QStringList());

            // Later in the run the table is created and saved: exit still leaves the ".enc".
            if (!plainOlder)
                writeTable(f.plain, {"new"});
            // The open failed, so the ".enc" may hold the only copy of its rows; exit has to leave
            // the plain file as it is and say why.
            const auto result = f.files.encryptAtExit({f.plain});
            EXPECT_TRUE(result.encrypted.isEmpty());
            ASSERT_EQ(result.leftPlain.size(), 1);
            EXPECT_TRUE(result.leftPlain[0].contains("could not be read"))
                << result.leftPlain[0].toStdString();
            EXPECT_EQ(qmtest::readAll(f.enc), encBefore);
        }
    }
}

TEST(EncryptedTables, AnOldKeyFileOpensAndIsWrittenWithTheUsersKey)
{
    Fixture f;
    f.writeEnc({"a", "b"}, kOldKey);
    EXPECT_EQ(f.files.prepareForOpen(f.plain, true, itemDefs()), OpenSource::Decrypted);
    EXPECT_EQ(namesIn(f.plain), (QStringList{"a", "b"}));
    const QByteArray plainBytes = qmtest::readAll(f.plain);
    EXPECT_EQ(f.files.encryptAtExit({f.plain}).encrypted, QStringList{f.plain});

    // openssl reads it with the user's key: the IV first, then the body.
    const QByteArray enc = qmtest::readAll(f.enc);
    const QString body = f.dir.write("body", enc.mid(16));
    // openssl takes key and IV as hex and strips the padding itself, so its output can be compared
    // with the plain file directly; bad padding gives a nonzero exit code.
    const auto opensslDecrypt = [&](const QString& key, QByteArray* out) {
        return qmtest::runProgram("openssl",
                                  {"enc", "-d", "-aes-128-cbc", "-K",
                                   QString::fromLatin1(key.toLatin1().toHex()), "-iv",
                                   QString::fromLatin1(enc.left(16).toHex()), "-in", body},
                                  out);
    };
    QByteArray out;
    ASSERT_EQ(opensslDecrypt(kUserKey, &out), 0);
    EXPECT_EQ(out, plainBytes);
    QByteArray withOld;
    // The old key mostly fails on the padding, but about once in 256 times it passes and gives
    // garbage, so either outcome counts as unreadable.
    EXPECT_TRUE(opensslDecrypt(kOldKey, &withOld) != 0 || withOld != plainBytes);
}

TEST(EncryptedTables, WithoutAnEncryptionKeyEveryFileStaysPlainAndIsNamed)
{
    Fixture f;
    f.writeEnc({"a"});
    ASSERT_EQ(f.files.prepareForOpen(f.plain, true, itemDefs()), OpenSource::Decrypted);
    const QString headers = f.dir.file("MediaH.cds");
    writeTable(headers, {"h"});
    const QByteArray encBefore = qmtest::readAll(f.enc);
    // Locked only now, after the open; from here on encryptionKey throws, and both files must stay
    // plain for that one reason.
    f.keys.locked = true;
    const auto result = f.files.encryptAtExit({f.plain, headers});
    EXPECT_TRUE(result.encrypted.isEmpty());
    ASSERT_EQ(result.leftPlain.size(), 2);
    EXPECT_TRUE(result.leftPlain[0].startsWith(f.plain + ": no key to encrypt with: the keyring "
                                                         "is locked"));
    EXPECT_TRUE(result.leftPlain[1].startsWith(headers + ": "));
    EXPECT_EQ(namesIn(f.plain), QStringList{"a"});
    EXPECT_EQ(namesIn(headers), QStringList{"h"});
    EXPECT_EQ(qmtest::readAll(f.enc), encBefore);
}

TEST(EncryptedTables, LinksAreRefusedAtOpenAndNeverDeletedAtExit)
{
    Fixture f;
    QDir().mkpath(f.dir.file("elsewhere"));
    const QString target = f.dir.file("elsewhere/real.cds");
    writeTable(target, {"t"});
    const QByteArray targetBefore = qmtest::readAll(target);
    ASSERT_TRUE(QFile::link(target, f.plain));
    // The link stays in place for both rounds; the second adds an ".enc", which must not be
    // decrypted over the link.
    for (bool withEnc : {false, true}) {
        SCOPED_TRACE(withEnc);
        if (withEnc)
            f.writeEnc({"a"});
        try {
            f.files.prepareForOpen(f.plain, true, itemDefs());
            ADD_FAILURE() << "opened";
        } catch (const std::exception& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains("symbolic link")) << e.what();
        }
    }
    const auto result = f.files.encryptAtExit({f.plain});
    EXPECT_TRUE(result.encrypted.isEmpty());
    ASSERT_EQ(result.leftPlain.size(), 1);
    EXPECT_TRUE(result.leftPlain[0].contains("symbolic link"));
    // Exit deletes a plain file once it is encrypted; here both the link and the table it leads to
    // must remain.
    EXPECT_TRUE(QFileInfo(f.plain).isSymLink());
    EXPECT_EQ(qmtest::readAll(target), targetBefore);
}

TEST(EncryptedTables, ADecryptedFileIsTheOwnersOnlyWhateverTheUmask)
{
    Fixture f;
    f.writeEnc({"a"});
    // With umask 0 the system takes no permission bits away, so 0600 can only come from the code
    // that makes the file. The umask belongs to the whole process, so it is put back right after
    // the open.
    const mode_t old = ::umask(0);
    EXPECT_EQ(f.files.prepareForOpen(f.plain, true, itemDefs()), OpenSource::Decrypted);
    ::umask(old);
    EXPECT_EQ(modeOf(f.plain), mode_t(0600));
}

TEST(EncryptedTables, FailedEncryptionAtExitKeepsThePlainFileAndGoesOn)
{
    Fixture f;
    const QString headers = f.dir.file("MediaH.cds");
    writeTable(f.plain, {"i"});
    writeTable(headers, {"h"});
    const QByteArray items = qmtest::readAll(f.plain);
    // A link into a missing folder: no ".enc" exists, yet none can be written there.
    ASSERT_TRUE(QFile::link(f.dir.file("missing/MediaD.cds.enc"), f.enc));
    // MediaD.cds fails first; MediaH.cds comes after it and must still be encrypted.
    const auto result = f.files.encryptAtExit({f.plain, headers});
    EXPECT_EQ(result.encrypted, QStringList{headers});
    ASSERT_EQ(result.leftPlain.size(), 1);
    EXPECT_TRUE(result.leftPlain[0].startsWith(f.plain + ": Cannot create file"))
        << result.leftPlain[0].toStdString();
    EXPECT_EQ(qmtest::readAll(f.plain), items);
    EXPECT_TRUE(QFileInfo(f.enc).isSymLink());
}

} // namespace

TEST(EncryptedTables, EachEncryptionOfOneTableHasItsOwnFingerprint)
{
    Fixture f;
    f.writeEnc({"a", "b"});
    // Descent is decided by comparing fingerprints, so the same bytes must give the same value on
    // every call.
    const QString first = fileFingerprint(f.enc);
    EXPECT_EQ(fileFingerprint(f.enc), first);
    f.writeEnc({"a", "b"}); // same rows, same key, a fresh IV
    // Were these equal, a plain file made from the earlier ".enc" would pass as made from this
    // one, and its rows would win.
    EXPECT_NE(fileFingerprint(f.enc), first);
    f.dir.write("small", QByteArray("tiny"));
    EXPECT_NE(fileFingerprint(f.dir.file("small")), fileFingerprint(f.enc));
    EXPECT_THROW(fileFingerprint(f.dir.file("missing")), std::exception);
}
