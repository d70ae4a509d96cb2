// The Secret Service store against a real gnome-keyring (each test in a D-Bus session of its
// own, see tests/support/with-keyring.sh), checked with libsecret's own `secret-tool`.

#include "platform/keychain/LibsecretStore.h"
#include "platform/keychain/Keychain.h"
#include "support/KeyringSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using platform::keychain::Attributes;
using platform::keychain::KeychainError;

namespace {

// Checks the store against an independent client of the same keyring: what one side writes, the
// other has to read, replace or miss. The tests expect to start without a matching item, since
// several assert that a lookup finds nothing. Failures must arrive as exceptions with exact
// messages, so that an absent secret and an unreachable one stay distinguishable.
const Attributes kMail{{"application", "quillmere-test"}, {"account", "ana@example.org"}};
// The same pairs as kMail, flattened to name, value, name, value for the command line. Both must
// change together, or the tool would search for a different item.
const QStringList kMailArgs{"application", "quillmere-test", "account", "ana@example.org"};

using qmtest::secretTool;

TEST(LibsecretStore, StoresWhatSecretToolFindsAndRemoves)
{
    auto store = platform::keychain::connectSecretService();
    EXPECT_EQ(store->where(), "the Secret Service");
    EXPECT_EQ(store->lookup(kMail), std::nullopt);

    store->store("Mail password", kMail, "p\u00e4ss w\u00f6rd");
    QByteArray out;
    // The tool's output is compared byte for byte, so the umlauts also show that the secret is
    // kept as UTF-8.
    ASSERT_EQ(secretTool(QStringList{"lookup"} + kMailArgs, &out), 0);
    EXPECT_EQ(out, "p\u00e4ss w\u00f6rd");
    EXPECT_EQ(store->lookup(kMail), QByteArray("p\u00e4ss w\u00f6rd"));

    // The same attributes replace the item instead of adding one.
    store->store("Mail password", kMail, "second");
    EXPECT_EQ(store->lookup(kMail), QByteArray("second"));
    // With --all the tool lists every match, so a duplicate would raise the count of labels to 2.
    ASSERT_EQ(secretTool(QStringList{"search", "--all"} + kMailArgs, &out), 0);
    EXPECT_EQ(out.count("label = Mail password"), 1) << out.constData();

    EXPECT_TRUE(store->remove(kMail));
    // A lookup that matches nothing ends with a non-zero exit code.
    EXPECT_NE(secretTool(QStringList{"lookup"} + kMailArgs, &out), 0);
    EXPECT_EQ(store->lookup(kMail), std::nullopt);
    EXPECT_FALSE(store->remove(kMail));
}

TEST(LibsecretStore, FindsWhatSecretToolStoredAndOnlyThat)
{
    // Written by the tool before the store is even connected, so the value can only come from the
    // keyring.
    ASSERT_EQ(secretTool(QStringList{"store", "--label=by hand"} + kMailArgs, nullptr, "typed"), 0);
    auto store = platform::keychain::connectSecretService();
    EXPECT_EQ(store->lookup(kMail), QByteArray("typed"));
    // Other values of the same attributes, and fewer attributes, are other secrets.
    EXPECT_EQ(store->lookup({{"application", "quillmere-test"}, {"account", "bo@example.org"}}),
              std::nullopt);
    // Storing under the same names with another account must leave the first secret alone.
    store->store("other", {{"application", "quillmere-test"}, {"account", "bo@example.org"}},
                 "bo's");
    EXPECT_EQ(store->lookup(kMail), QByteArray("typed"));
}

TEST(LibsecretStore, BadInputGetsAClearErrorAndStoresNothing)
{
    auto store = platform::keychain::connectSecretService();
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {"no attributes", [&] { store->store("x", {}, "s"); },
         "A secret needs at least one attribute to be found by."},
        {"lookup without attributes", [&] { store->lookup({}); },
         "A secret needs at least one attribute to be found by."},
        {"NUL in the secret", [&] { store->store("x", kMail, QByteArray("a\0b", 3)); },
         "A secret cannot hold NUL bytes."},
        {"empty secret", [&] { store->store("x", kMail, ""); },
         "An empty secret cannot be stored."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const KeychainError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // Two of the refused calls used kMail, so an item found here would mean that one of them had
    // stored something.
    QByteArray out;
    EXPECT_NE(secretTool(QStringList{"lookup"} + kMailArgs, &out), 0);
}

// A locked keyring whose password nobody gives is an error, never "no secret": a caller told
// "none" would store a new secret over the one it cannot see.
TEST(LibsecretStore, ALockedKeyringIsAnErrorNotAnEmptyOne)
{
    auto store = platform::keychain::connectSecretService();
    // Stored before locking, so there really is a secret that the lookup could wrongly report as
    // absent.
    store->store("Mail password", kMail, "hidden");
    ASSERT_TRUE(qmtest::lockLoginKeyring());
    try {
        store->lookup(kMail);
        ADD_FAILURE() << "no error";
    } catch (const KeychainError& e) {
        EXPECT_STREQ(e.what(), "The keyring that holds the secret is locked.");
    }
    QByteArray out;
    // Labels can be searched while the keyring is locked; the one match shows that the item is
    // still there and was not doubled.
    ASSERT_EQ(secretTool(QStringList{"search", "--all"} + kMailArgs, &out), 0);
    EXPECT_EQ(out.count("label = Mail password"), 1) << out.constData();
}

TEST(LibsecretStore, TheUsersStoreIsTheSecretServiceWhenOneRuns)
{
    // The general entry point has to choose this store by itself, and where() tells which one it
    // chose.
    EXPECT_EQ(platform::keychain::openSecretStore()->where(), "the Secret Service");
}

} // namespace
