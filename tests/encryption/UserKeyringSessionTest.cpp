// The program's keyring in a session with a Secret Service (a real gnome-keyring of the test's
// own, see tests/support/with-keyring.sh): the first encryption puts the key there, where
// `secret-tool` finds it as the hex key openssl opens the files with.

#include "UserKeyTestSupport.h"

#include "encryption/UserCatalogueKeyring.h"
#include "platform/keychain/KeyFileStore.h"
#include "support/KeyringSupport.h"
#include "support/ScopedEnv.h"

#include <QDir>

using encryption::CatalogueKey;
using encryption::makeUserCatalogueKeyring;
using encryption::UserCatalogueKeyring;

namespace {

// What `secret-tool lookup application quillmere key catalogue` prints (empty when it fails).
QByteArray secretToolLookup()
{
    QByteArray out;
    if (qmtest::runProgram("secret-tool",
                           {"lookup", "application", "quillmere", "key", "catalogue"}, &out) != 0)
        return {};
    return out;
}

TEST(UserKeyringSession, FirstEncryptionKeepsTheKeyInTheSecretService)
{
    qmtest::DataFolder dir;
    qmtest::ScopedEnv config("XDG_CONFIG_HOME", dir.file("config").toLocal8Bit());
    auto keyring = makeUserCatalogueKeyring();
    EXPECT_EQ(keyring->decryptionKeys(), QStringList{CatalogueKey()});
    EXPECT_EQ(secretToolLookup(), "") << "a key made before the first encryption";

    const QString key = keyring->encryptionKey();
    const QByteArray hex = secretToolLookup();
    EXPECT_EQ(hex, user_key_test::keyBytes(key).toHex());
    EXPECT_EQ(keyring->decryptionKeys(), (QStringList{key, CatalogueKey()}));
    EXPECT_FALSE(QDir(dir.file("config")).exists()) << "a key file beside the Secret Service";

    // The next run finds the same key.
    EXPECT_EQ(makeUserCatalogueKeyring()->encryptionKey(), key);
    EXPECT_EQ(secretToolLookup(), hex);
}

TEST(UserKeyringSession, OpensslOpensOurFileWithTheKeyFromSecretTool)
{
    qmtest::DataFolder dir;
    qmtest::ScopedEnv config("XDG_CONFIG_HOME", dir.file("config").toLocal8Bit());
    const QString key = makeUserCatalogueKeyring()->encryptionKey();
    const QByteArray plain = QByteArray("SQLite format 3").append('\0').repeated(20000);
    EXPECT_EQ(user_key_test::encryptThenOpensslDecrypt(key, secretToolLookup(), plain, dir), plain);
}

// A key file from a session without a Secret Service still opens the files it wrote; the
// first encryption then makes the Secret Service's own key.
TEST(UserKeyringSession, AKeyFileFromASessionWithoutTheServiceStillDecrypts)
{
    qmtest::DataFolder dir;
    qmtest::ScopedEnv config("XDG_CONFIG_HOME", dir.file("config").toLocal8Bit());
    platform::keychain::KeyFileStore files(platform::keychain::userConfigFolder());
    files.store("key file", UserCatalogueKeyring::keyAttributes(),
                "00112233445566778899aabbccddeeff");
    const QString fileKey =
        QString::fromLatin1(QByteArray::fromHex("00112233445566778899aabbccddeeff"));

    auto keyring = makeUserCatalogueKeyring();
    EXPECT_EQ(keyring->decryptionKeys(), (QStringList{fileKey, CatalogueKey()}));
    const QString key = keyring->encryptionKey();
    EXPECT_NE(key, fileKey);
    EXPECT_EQ(secretToolLookup(), user_key_test::keyBytes(key).toHex());
    EXPECT_EQ(keyring->decryptionKeys(), (QStringList{key, fileKey, CatalogueKey()}));
    EXPECT_EQ(files.lookup(UserCatalogueKeyring::keyAttributes()),
              QByteArray("00112233445566778899aabbccddeeff"));
}

// The keyring locked and its password not given: no key is handed out and none is made, so
// the files written with the hidden key are never written with another one.
TEST(UserKeyringSession, ALockedKeyringGivesAClearErrorAndNoNewKey)
{
    qmtest::DataFolder dir;
    qmtest::ScopedEnv config("XDG_CONFIG_HOME", dir.file("config").toLocal8Bit());
    makeUserCatalogueKeyring()->encryptionKey();
    ASSERT_TRUE(qmtest::lockLoginKeyring());

    auto keyring = makeUserCatalogueKeyring();
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { keyring->encryptionKey(); }, [&] { keyring->decryptionKeys(); }}) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Cannot read the catalogue key: "))
                << e.what();
        }
    }
    QByteArray out;
    ASSERT_EQ(qmtest::secretTool(
                  {"search", "--all", "application", "quillmere", "key", "catalogue"}, &out),
              0);
    EXPECT_EQ(out.count("label = Quillmere catalogue key"), 1) << out.constData();
    EXPECT_FALSE(QDir(dir.file("config")).exists());
}

} // namespace
