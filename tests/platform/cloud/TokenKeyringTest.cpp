/*
 * Checks that cloud tokens live in the Secret Service while the settings file keeps only a marker.
 * Each result is viewed from outside the store as well: the file by its bytes and mode, the
 * keyring through the secret-tool program. The tests therefore need a Secret Service they can
 * reach, and each store is given its file and group before it saves or loads.
 */
#include "platform/cloud/TokenStore.h"
#include "platform/keychain/LibsecretStore.h"
#include "support/KeyringSupport.h"
#include "support/TestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace platform::cloud;

namespace {

mode_t modeOf(const QString& path)
{
    // Zeroed first, so a failed stat gives mode 0, which cannot pass for the expected 0600.
    struct stat st {};
    ::stat(path.toLocal8Bit().constData(), &st);
    // Drops the file type bits: a regular file's 0100600 becomes 0600.
    return st.st_mode & 0777;
}

} // namespace

TEST(CloudTokens, TheSecretServiceHoldsTheTokensAndTheFileOnlyAMarker)
{
    qmtest::DataFolder data;
    auto secrets = platform::keychain::connectSecretService();
    TokenStore store(*secrets, "googlephotos");
    store.setFile(data.file("googlephotos.ini"), "tokens");
    store.save({"access-abc", "refresh-xyz"});

    const QByteArray ini = qmtest::readAll(data.file("googlephotos.ini"));
    EXPECT_TRUE(ini.contains("[tokens]"));
    EXPECT_FALSE(ini.contains("access-abc"));
    EXPECT_FALSE(ini.contains("refresh-xyz"));
    EXPECT_EQ(modeOf(data.file("googlephotos.ini")), 0600u);

    QByteArray found;
    // The lookup exits with 0 only when an entry has these attributes. They are the key under
    // which saved tokens are found, so changing them in the store would orphan existing entries.
    ASSERT_EQ(
        qmtest::secretTool({"lookup", "application", "quillmere", "cloud", "googlephotos"}, &found),
        0);
    EXPECT_TRUE(found.contains("refresh-xyz"));

    // A fresh store has nothing in memory from the save, so both values must come from the
    // keyring.
    TokenStore again(*secrets, "googlephotos");
    again.setFile(data.file("googlephotos.ini"), "tokens");
    const Tokens t = again.load();
    EXPECT_EQ(t.access, "access-abc");
    EXPECT_EQ(t.refresh, "refresh-xyz");

    again.clear();
    EXPECT_NE(qmtest::secretTool({"lookup", "application", "quillmere", "cloud", "googlephotos"}),
              0);
    EXPECT_TRUE(again.load().empty());
}

TEST(CloudTokens, ATokenLeftInTheFileMovesToTheStore)
{
    qmtest::DataFolder data;
    const QString ini = data.write(
        "dropbox.ini", "[General]\nACCESS_TOKEN=plain-access\nREFRESH_TOKEN=plain-refresh\n"
                       "Other=kept\n");
    auto secrets = platform::keychain::connectSecretService();
    TokenStore store(*secrets, "dropbox");
    store.setFile(ini, "General");
    // Loading alone does the move: no save follows, yet the file read below must already be free
    // of both tokens and keep its unrelated entry.
    const Tokens t = store.load();
    EXPECT_EQ(t.access, "plain-access");
    EXPECT_EQ(t.refresh, "plain-refresh");
    const QByteArray after = qmtest::readAll(ini);
    EXPECT_FALSE(after.contains("plain-"));
    EXPECT_TRUE(after.contains("Other=kept"));
    EXPECT_EQ(modeOf(ini), 0600u);
    QByteArray found;
    ASSERT_EQ(
        qmtest::secretTool({"lookup", "application", "quillmere", "cloud", "dropbox"}, &found), 0);
    EXPECT_TRUE(found.contains("plain-refresh"));
}

TEST(CloudTokens, AFolderWhereTheMarkerGoesFailsAndKeepsTheStore)
{
    qmtest::DataFolder data;
    // A folder under the marker's name blocks writing the file even for root, which permission
    // bits would not.
    QDir(data.path()).mkdir("dropbox.ini");
    auto secrets = platform::keychain::connectSecretService();
    TokenStore store(*secrets, "dropbox");
    store.setFile(data.file("dropbox.ini"), "General");
    // The failure must reach the caller as an exception, and the folder must not be replaced to
    // make room.
    EXPECT_ANY_THROW(store.save({"a", "r"}));
    EXPECT_TRUE(QFileInfo(data.file("dropbox.ini")).isDir());
}
