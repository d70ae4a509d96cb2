// encryption::UserCatalogueKeyring over a store in memory: one random key per user, made and
// stored at the first encryption only, handed to the cipher byte for byte; the old build key
// after the user's; a store that cannot be read never leads to a new key over the old one.

#include "UserKeyTestSupport.h"

#include "encryption/UserCatalogueKeyring.h"

#include <cstring>

using encryption::CatalogueKey;
using encryption::UserCatalogueKeyring;
using user_key_test::keyBytes;
using user_key_test::MemoryStore;

namespace {

const auto& kAttributes = UserCatalogueKeyring::keyAttributes();

// A keyring over a store the test keeps a pointer to.
struct Fixture {
    explicit Fixture(UserCatalogueKeyring::Random random = {},
                     std::unique_ptr<MemoryStore> earlierStore = {})
    {
        auto owned = std::make_unique<MemoryStore>();
        store = owned.get();
        earlier = earlierStore.get();
        keyring = std::make_unique<UserCatalogueKeyring>(std::move(owned), std::move(earlierStore),
                                                         std::move(random));
    }
    MemoryStore* store;
    MemoryStore* earlier;
    std::unique_ptr<UserCatalogueKeyring> keyring;
};

UserCatalogueKeyring::Random fixedBytes(QByteArray bytes)
{
    return [bytes](void* buffer, std::size_t count) {
        if (count != static_cast<std::size_t>(bytes.size()))
            return false;
        std::memcpy(buffer, bytes.constData(), count);
        return true;
    };
}

std::string errorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

TEST(UserCatalogueKeyring, FirstEncryptionMakesAndStoresOneKey)
{
    Fixture f;
    EXPECT_TRUE(f.store->secrets.isEmpty());
    const QString key = f.keyring->encryptionKey();
    ASSERT_EQ(key.size(), 16);
    ASSERT_EQ(f.store->stores, 1);
    const QByteArray hex = f.store->secrets.value(kAttributes);
    EXPECT_EQ(hex, keyBytes(key).toHex()); // 32 lowercase hex digits of the key's bytes
    EXPECT_EQ(f.store->labels.value(kAttributes), "Quillmere catalogue key");
    EXPECT_NE(key, CatalogueKey());

    EXPECT_EQ(f.keyring->encryptionKey(), key);
    EXPECT_EQ(f.store->stores, 1);
    // The next run, over the same store.
    UserCatalogueKeyring next(std::make_unique<MemoryStore>(*f.store));
    EXPECT_EQ(next.encryptionKey(), key);

    // Another user (another store) gets another key.
    Fixture other;
    EXPECT_NE(other.keyring->encryptionKey(), key);
}

// Every byte value reaches AES as it is (NUL and bytes above 127 included), so the stored hex
// opens the file with openssl.
TEST(UserCatalogueKeyring, TheRandomBytesAreTheAesKey)
{
    const QByteArray bytes = QByteArray::fromHex("00ff807f0102fefd10203040a0b0c0d0");
    Fixture f(fixedBytes(bytes));
    const QString key = f.keyring->encryptionKey();
    EXPECT_EQ(keyBytes(key), bytes);
    EXPECT_EQ(f.store->secrets.value(kAttributes), "00ff807f0102fefd10203040a0b0c0d0");

    qmtest::DataFolder dir;
    const QByteArray plain("SQLite format 3\0\x80\xff table", 24);
    EXPECT_EQ(user_key_test::encryptThenOpensslDecrypt(key, f.store->secrets.value(kAttributes),
                                                       plain, dir),
              plain);
}

TEST(UserCatalogueKeyring, DecryptionKeysComeUserFirstAndMakeNoKey)
{
    const QByteArray userHex = "000102030405060708090a0b0c0d0e0f";
    const QByteArray earlierHex = "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff";
    const QString user = QString::fromLatin1(QByteArray::fromHex(userHex));
    const QString earlier = QString::fromLatin1(QByteArray::fromHex(earlierHex));
    struct Case {
        const char* name;
        QByteArray storeHex;   // empty: no key
        QByteArray earlierHex; // empty: no key
        bool hasEarlierStore;
        QStringList keys;
    };
    const Case cases[] = {
        {"no key yet", "", "", false, {CatalogueKey()}},
        {"the user's key", userHex, "", false, {user, CatalogueKey()}},
        {"an empty earlier store", userHex, "", true, {user, CatalogueKey()}},
        {"a key only in the earlier store", "", earlierHex, true, {earlier, CatalogueKey()}},
        {"both", userHex, earlierHex, true, {user, earlier, CatalogueKey()}},
        {"the same key in both", userHex, userHex, true, {user, CatalogueKey()}},
        {"upper-case hex", userHex.toUpper(), "", false, {user, CatalogueKey()}},
        {"a newline after the hex", userHex + "\n", "", false, {user, CatalogueKey()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto earlierStore = c.hasEarlierStore ? std::make_unique<MemoryStore>() : nullptr;
        if (!c.earlierHex.isEmpty())
            earlierStore->secrets[kAttributes] = c.earlierHex;
        Fixture f({}, std::move(earlierStore));
        if (!c.storeHex.isEmpty())
            f.store->secrets[kAttributes] = c.storeHex;
        const auto before = f.store->secrets;
        EXPECT_EQ(f.keyring->decryptionKeys(), c.keys);
        EXPECT_EQ(f.keyring->decryptionKeys(), c.keys);
        EXPECT_EQ(f.store->stores, 0);
        EXPECT_EQ(f.store->secrets, before);
    }
}

TEST(UserCatalogueKeyring, AfterTheFirstEncryptionItsKeyIsTriedFirst)
{
    Fixture f;
    EXPECT_EQ(f.keyring->decryptionKeys(), QStringList{CatalogueKey()});
    const QString key = f.keyring->encryptionKey();
    EXPECT_EQ(f.keyring->decryptionKeys(), (QStringList{key, CatalogueKey()}));
}

// A store that cannot be read, a key that cannot be made or kept, or a stored text that is no
// key: a clear error, no key handed out, and what the store held stays as it was.
TEST(UserCatalogueKeyring, FailuresAreClearAndNeverReplaceAStoredKey)
{
    struct Case {
        const char* name;
        QByteArray stored; // empty: no key
        bool failLookup, failStore, failRandom;
        std::string message;
    };
    const std::string notAKey = "The catalogue key in the memory store is not 32 hexadecimal "
                                "digits.";
    const Case cases[] = {
        {"locked keyring", "000102030405060708090a0b0c0d0e0f", true, false, false,
         "Cannot read the catalogue key: The keyring is locked."},
        {"read-only keyring", "", false, true, false,
         "Cannot keep the new catalogue key: The keyring is read-only."},
        {"random source fails", "", false, false, true,
         "Cannot make a catalogue key: the system's random source failed."},
        {"too short", "000102030405060708090a0b0c0d0e", false, false, false, notAKey},
        {"too long", "000102030405060708090a0b0c0d0e0f00", false, false, false, notAKey},
        {"not hex", "g00102030405060708090a0b0c0d0e0", false, false, false, notAKey},
        {"a password", "correct horse battery staple!!!!", false, false, false, notAKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.failRandom
                      ? UserCatalogueKeyring::Random([](void*, std::size_t) { return false; })
                      : UserCatalogueKeyring::Random());
        if (!c.stored.isEmpty())
            f.store->secrets[kAttributes] = c.stored;
        f.store->failLookup = c.failLookup;
        f.store->failStore = c.failStore;
        const auto before = f.store->secrets;
        EXPECT_EQ(errorOf([&] { f.keyring->encryptionKey(); }), c.message);
        if (!c.failStore && !c.failRandom) { // those only fail when a key is made
            EXPECT_EQ(errorOf([&] { f.keyring->decryptionKeys(); }), c.message);
        }
        EXPECT_EQ(f.store->secrets, before);
        EXPECT_EQ(f.store->stores, 0);
    }
}

} // namespace
