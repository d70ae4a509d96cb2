// Without a Secret Service on the session bus the keychain says why and falls back to key files
// in the user's config folder.

#include "platform/keychain/Keychain.h"
#include "platform/keychain/LibsecretStore.h"
#include "support/ScopedEnv.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using platform::keychain::KeychainError;

namespace {

TEST(NoSecretService, ConnectingSaysWhyAndTheStoreFallsBackToKeyFiles)
{
    qmtest::DataFolder dir;
    qmtest::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS",
                          "unix:path=" + dir.file("no-bus").toLocal8Bit());
    qmtest::ScopedEnv config("XDG_CONFIG_HOME", dir.file("config").toLocal8Bit());
    try {
        platform::keychain::connectSecretService();
        ADD_FAILURE() << "connected without a bus";
    } catch (const KeychainError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Cannot reach the Secret Service: "))
            << e.what();
    }
    const auto store = platform::keychain::openSecretStore();
    EXPECT_EQ(store->where(), "the key file folder \"" + dir.file("config") + "/quillmere\"");
}

// The deferred store decides at its first use, not when it is made: a run that needs no secret
// never looks for a service.
TEST(NoSecretService, TheDeferredStoreChoosesAtItsFirstUse)
{
    qmtest::DataFolder dir;
    qmtest::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS",
                          "unix:path=" + dir.file("no-bus").toLocal8Bit());
    platform::keychain::DeferredSecretStore store;
    qmtest::ScopedEnv config("XDG_CONFIG_HOME", dir.file("later").toLocal8Bit());
    store.store("label", {{"n", "v"}}, "secret");
    EXPECT_EQ(store.where(), "the key file folder \"" + dir.file("later") + "/quillmere\"");
    EXPECT_EQ(qmtest::readAll(dir.file("later/quillmere/n=v.secret")), "secret");
    EXPECT_EQ(store.lookup({{"n", "v"}}), QByteArray("secret"));
    EXPECT_TRUE(store.remove({{"n", "v"}}));
}

} // namespace
