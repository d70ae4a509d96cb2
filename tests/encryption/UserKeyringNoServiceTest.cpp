// The program's keyring in a session without a Secret Service: the first encryption writes the
// key as hex into a file of mode 0600 in the user's config folder, which openssl opens the
// files with.

#include "UserKeyTestSupport.h"

#include "encryption/UserCatalogueKeyring.h"
#include "support/ScopedEnv.h"

#include <QDir>

#include <sys/stat.h>

using encryption::CatalogueKey;
using encryption::makeUserCatalogueKeyring;

namespace {

// No bus at all, and the config folder in the test's own folder.
struct NoService {
    qmtest::DataFolder dir;
    qmtest::ScopedEnv bus{"DBUS_SESSION_BUS_ADDRESS",
                          "unix:path=" + dir.file("no-bus").toLocal8Bit()};
    qmtest::ScopedEnv config{"XDG_CONFIG_HOME", dir.file("config").toLocal8Bit()};
    QString keyFile() const
    {
        return dir.file("config/quillmere/application=quillmere,key=catalogue.secret");
    }
};

TEST(UserKeyringNoService, FirstEncryptionWritesAPrivateKeyFile)
{
    NoService s;
    auto keyring = makeUserCatalogueKeyring();
    EXPECT_EQ(keyring->decryptionKeys(), QStringList{CatalogueKey()});
    EXPECT_FALSE(QFileInfo::exists(s.keyFile())) << "a key made before the first encryption";

    const QString key = keyring->encryptionKey();
    const QByteArray hex = qmtest::readAll(s.keyFile());
    EXPECT_EQ(hex, user_key_test::keyBytes(key).toHex());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(s.keyFile()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(QDir(s.dir.file("config/quillmere"))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"application=quillmere,key=catalogue.secret"});

    EXPECT_EQ(makeUserCatalogueKeyring()->encryptionKey(), key); // the next run
    EXPECT_EQ(keyring->decryptionKeys(), (QStringList{key, CatalogueKey()}));
    const QByteArray plain = QByteArray("a table").repeated(5000);
    EXPECT_EQ(user_key_test::encryptThenOpensslDecrypt(key, hex, plain, s.dir), plain);
}

TEST(UserKeyringNoService, AKeyThatCannotBeKeptIsAClearErrorNotAKey)
{
    NoService s;
    s.dir.write("config/quillmere", "a file where the folder should be");
    auto keyring = makeUserCatalogueKeyring();
    try {
        keyring->encryptionKey();
        ADD_FAILURE() << "a key that was not kept";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot keep the new catalogue key: Cannot store \"Quillmere catalogue key\": "
                  "Cannot create file \"" +
                      s.dir.file("config/quillmere").toStdString() +
                      "\". The folder cannot be made.");
    }
    EXPECT_EQ(qmtest::readAll(s.dir.file("config/quillmere")), "a file where the folder should be");
}

} // namespace
