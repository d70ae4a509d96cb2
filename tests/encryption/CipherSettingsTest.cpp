// Settings of TAESEncryption: defaults, key and IV checks, the other modes, the wipe on
// destruction.

#include "CipherTestSupport.h"

#include "support/TestSupport.h"

#include <QBuffer>

#include <algorithm>
#include <cstring>

using namespace encryption;
using cipher_test::makeCipher;
using cipher_test::randomData;

namespace {

// Sets TAESEncryption up in different ways and checks what it accepts, what it writes and what it
// leaves in memory. encryptBytes and decryptBytes run it on in-memory buffers, so the tests can
// compare byte arrays; they copy the input because QBuffer wants an array it could change. Refused
// settings are tried on a live cipher, which must keep the old ones. Where the outputs of two
// ciphers are compared, setRandomSource fixes the random IV, so a difference can only come from
// the setting under test.
QByteArray encryptBytes(TAESEncryption& cipher, const QByteArray& plain)
{
    QByteArray in = plain, out;
    QBuffer src(&in), dst(&out);
    src.open(QIODevice::ReadOnly);
    dst.open(QIODevice::WriteOnly);
    cipher.EncryptStream(src, dst);
    return out;
}

// Throws ECipherError when the last block has no valid padding, which a wrong key nearly always
// causes; a caller that uses another key has to expect both an exception and wrong bytes.
QByteArray decryptBytes(TAESEncryption& cipher, const QByteArray& encrypted)
{
    QByteArray in = encrypted, out;
    QBuffer src(&in), dst(&out);
    src.open(QIODevice::ReadOnly);
    dst.open(QIODevice::WriteOnly);
    cipher.DecryptStream(src, dst);
    return out;
}

TEST(CipherSettings, Defaults)
{
    const TAESEncryption cipher;
    EXPECT_EQ(cipher.keyLength(), TAESKeyLength::kl128);
    EXPECT_EQ(cipher.keyLengthBits(), 128);
    EXPECT_EQ(cipher.AType(), TAESType::atCBC);
    EXPECT_EQ(cipher.outputFormat(), TConvertType::hexa);
    EXPECT_EQ(cipher.IVMode(), TIVMode::rand);
    EXPECT_EQ(cipher.paddingMode(), TPaddingMode::PKCS7);
    EXPECT_EQ(cipher.Unicode(), TUnicode::yesUni);
    EXPECT_EQ(cipher.Progress(), 0);
    EXPECT_FALSE(cipher.OnChange);
    EXPECT_TRUE(cipher.key().isEmpty());
    EXPECT_TRUE(cipher.IV().isEmpty());
}

TEST(CipherSettings, WrongKeyLengthRaisesAndKeepsTheOldKey)
{
    auto cipher = makeCipher();
    const QByteArray plain("catalogue rows");
    // Encrypted before the refused keys, so the last check can show that the key in use, and not
    // only the text returned by key(), survived them.
    const QByteArray encrypted = encryptBytes(*cipher, plain);
    for (const QString& bad : {QString(15, 'k'), QString(17, 'k'), QString(32, 'k')}) {
        try {
            cipher->setKey(bad);
            ADD_FAILURE() << "accepted " << bad.size() << " characters";
        } catch (const ECipherError&) {
            // This handler stands before the one for std::runtime_error, because handlers are
            // tried in order and the general one could otherwise take an ECipherError unnoticed.
            ADD_FAILURE() << "a key error is a plain exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Keylength incorrect, must be 16");
        }
        EXPECT_EQ(cipher->key(), cipher_test::kTestKey);
    }
    cipher->setKey(QString()); // ignored
    EXPECT_EQ(cipher->key(), cipher_test::kTestKey);
    EXPECT_EQ(decryptBytes(*cipher, encrypted), plain); // still the old key
}

TEST(CipherSettings, KeyLengthDecidesTheCheckAndTheRounds)
{
    TAESEncryption cipher;
    // The length has to be set before the key, since setKey checks against the length in force at
    // that moment.
    cipher.setKeyLength(TAESKeyLength::kl256);
    EXPECT_EQ(cipher.keyLengthBits(), 256);
    try {
        cipher.setKey(cipher_test::kTestKey);
        ADD_FAILURE() << "16 characters accepted at 256 bits";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Keylength incorrect, must be 32");
    }
    cipher.setKey(QStringLiteral("0123456789abcdef0123456789abcdef"));
    const QByteArray plain = randomData(500, 2);
    const QByteArray encrypted = encryptBytes(cipher, plain);
    EXPECT_EQ(decryptBytes(cipher, encrypted), plain);

    // The same text as an AES-128 key would give another cipher text for the same IV.
    TAESEncryption other;
    // These are the first 16 characters of the 32-character key, so a cipher that cut the long key
    // short would give the plain text back here.
    other.setKey(QStringLiteral("0123456789abcdef"));
    // Its padding check passes by chance about once in 256 tries; the text never comes back.
    try {
        EXPECT_NE(decryptBytes(other, encrypted), plain);
    } catch (const ECipherError&) {
    }
    cipher.setKeyLength(TAESKeyLength::kl192);
    EXPECT_EQ(cipher.keyLengthBits(), 192);
}

TEST(CipherSettings, WrongIvLengthRaisesAndKeepsTheOldIv)
{
    TAESEncryption cipher;
    cipher.setIV(QStringLiteral("0123456789abcdef"));
    for (const QString& bad : {QString(15, 'i'), QString(17, 'i')}) {
        try {
            cipher.setIV(bad);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "IV length incorrect, must be 16");
        }
    }
    cipher.setIV(QString());
    EXPECT_EQ(cipher.IV(), QStringLiteral("0123456789abcdef"));
}

TEST(CipherSettings, KeyCharactersAboveLatin1UseTheLocalEncoding)
{
    // Two keys that differ only in a character above 255 give different ciphers.
    TAESEncryption a, b;
    a.setKey(QStringLiteral("abcdefghijklmno\u20AC"));
    b.setKey(QStringLiteral("abcdefghijklmno\u0394"));
    // Both ciphers get the same IV, sixteen bytes of 1, so only the keys can make the output
    // differ. The comma expression fills the buffer first and then returns 0.
    a.setRandomSource([](std::size_t n, std::uint8_t* p) { return std::fill_n(p, n, 1), 0; });
    b.setRandomSource([](std::size_t n, std::uint8_t* p) { return std::fill_n(p, n, 1), 0; });
    const QByteArray plain("same plain text");
    const QByteArray byA = encryptBytes(a, plain);
    // If both characters were turned into one substitute, such as a question mark, the keys would
    // be equal and so would the outputs.
    EXPECT_NE(byA, encryptBytes(b, plain));
    EXPECT_EQ(decryptBytes(a, byA), plain);
    EXPECT_EQ(a.key(), QStringLiteral("abcdefghijklmno\u20AC"));
}

// plain and encrypted are byte counts; encrypted includes the padding and the stored IV where the
// mode has them.
struct ModeCase {
    const char* name;
    TAESType mode;
    TIVMode ivMode;
    TPaddingMode padding;
    qsizetype plain;
    qsizetype encrypted;
};

TEST(CipherSettings, OtherModesRoundTrip)
{
    // 100 bytes pad to 112, and a stored IV makes that 128. OFB and CTR are padded as well, so
    // 320000 becomes 320000 + 16 + 16 = 320032. Without padding, 160000 already is a multiple of
    // 16 and gains only the IV, and empty input leaves just the IV, or nothing at all in ECB.
    const ModeCase cases[] = {
        {"ECB stores no IV", TAESType::atECB, TIVMode::rand, TPaddingMode::PKCS7, 100, 112},
        {"OFB", TAESType::atOFB, TIVMode::rand, TPaddingMode::PKCS7, 100, 128},
        {"CTR", TAESType::atCTR, TIVMode::rand, TPaddingMode::PKCS7, 320000, 320032},
        {"user-defined IV is not stored", TAESType::atCBC, TIVMode::userdefined,
         TPaddingMode::PKCS7, 100, 112},
        {"no padding", TAESType::atCBC, TIVMode::rand, TPaddingMode::nopadding, 160000, 160016},
        {"no padding, empty", TAESType::atCBC, TIVMode::rand, TPaddingMode::nopadding, 0, 16},
        {"ECB, no padding, empty", TAESType::atECB, TIVMode::rand, TPaddingMode::nopadding, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto cipher = makeCipher();
        cipher->setAType(c.mode);
        cipher->setIVMode(c.ivMode);
        cipher->setIV(QStringLiteral("IV-of-16-chars!!"));
        cipher->setPaddingMode(c.padding);
        const QByteArray plain = randomData(c.plain, 11);
        const QByteArray encrypted = encryptBytes(*cipher, plain);
        EXPECT_EQ(encrypted.size(), c.encrypted);
        EXPECT_EQ(decryptBytes(*cipher, encrypted), plain);
    }
}

TEST(CipherSettings, UserDefinedIvIsTheChainingValue)
{
    auto fixed = makeCipher();
    fixed->setIVMode(TIVMode::userdefined);
    fixed->setIV(QStringLiteral("IV-of-16-chars!!"));
    auto stored = makeCipher();
    stored->setRandomSource([](std::size_t n, std::uint8_t* p) {
        // Copies n bytes of a 16-character literal, so it counts on being asked for no more than
        // one 16-byte IV.
        std::memcpy(p, "IV-of-16-chars!!", n);
        return 0;
    });
    const QByteArray plain = randomData(64, 12);
    // With the same key, IV and text the outputs may differ only by the IV in front: 64 + 16
    // padding = 80 bytes against 96.
    EXPECT_EQ("IV-of-16-chars!!" + encryptBytes(*fixed, plain), encryptBytes(*stored, plain));
}

TEST(CipherSettings, DestructorWipesKeyTextAndSchedule)
{
    std::vector<std::uint8_t> keyBefore;
    bool observed = false;
    // The observer is set for the whole class and captures locals by reference, so it has to be
    // cleared before this test returns.
    TAESEncryption::setWipeObserverForTest([&](std::span<const std::uint8_t> keyText,
                                               std::span<const std::uint8_t> schedule) {
        // Without this flag a destructor that never called the observer would pass, as none of the
        // checks in here would run.
        observed = true;
        EXPECT_TRUE(std::all_of(keyText.begin(), keyText.end(), [](auto b) { return b == 0; }));
        EXPECT_TRUE(std::all_of(schedule.begin(), schedule.end(), [](auto b) { return b == 0; }));
        EXPECT_EQ(schedule.size(), sizeof(KeySchedule));
    });
    {
        auto cipher = makeCipher();
        const auto storage = cipher->keyStorageForTest();
        // Copied while the cipher lives: the view points into its storage, which is gone after the
        // block.
        keyBefore.assign(storage.begin(), storage.end());
        encryptBytes(*cipher, "something");
    }
    TAESEncryption::setWipeObserverForTest({});
    EXPECT_TRUE(observed);
    // The storage the observer saw zeroed really held the key (UTF-16) before.
    const QString before =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(keyBefore.data()), 16);
    EXPECT_EQ(before, cipher_test::kTestKey);
}

} // namespace
