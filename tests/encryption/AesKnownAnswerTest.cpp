// Known answers of FIPS-197 appendix C and SP 800-38A appendix F, on every AES path.

#include "CipherTestSupport.h"

#include "encryption/AesBlock.h"

using namespace encryption;
using cipher_test::hex;
using cipher_test::toHex;

namespace {

// Runs a test once per AES path. The guard is a member, so the path is already forced when SetUp
// runs, and a skip there keeps the body from running on a path the processor lacks.
class AesKnownAnswer : public ::testing::TestWithParam<AesBackend> {
protected:
    void SetUp() override
    {
        if (!guard_.ok())
            GTEST_SKIP() << "this processor cannot run " << cipher_test::backendName(GetParam());
    }
    // GetParam() can be used this early because GoogleTest sets the parameter before it builds the
    // fixture.
    cipher_test::BackendGuard guard_{GetParam()};
};

// The values are hex text; the length of key decides the key size, for example 48 digits for 24
// bytes and so 6 words.
struct BlockCase {
    const char* name;
    const char* key;
    const char* cipher;
};

TEST_P(AesKnownAnswer, Fips197AppendixC)
{
    const BlockCase cases[] = {
        {"AES-128", "000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"AES-192", "000102030405060708090a0b0c0d0e0f1011121314151617",
         "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"AES-256", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "8ea2b7ca516745bfeafc49904b496089"},
    };
    const auto plain = hex("00112233445566778899aabbccddeeff");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto key = hex(c.key);
        const int Nk = static_cast<int>(key.size() / 4);
        KeySchedule ks;
        ASSERT_EQ(ExpandKey(key.data(), ks, Nk), 0);
        std::vector<std::uint8_t> out(16), back(16);
        EXPECT_EQ(EncryptBlock(plain.data(), out.data(), ks, Nk), 0);
        EXPECT_EQ(toHex(out), c.cipher);
        // Decryption takes the same schedule as encryption, so a caller expands a key once for
        // both directions.
        EXPECT_EQ(DecryptBlock(out.data(), back.data(), ks, Nk), 0);
        EXPECT_EQ(toHex(back), toHex(plain));
    }
}

TEST_P(AesKnownAnswer, KeyExpansionOfFips197AppendixA)
{
    const auto key = hex("2b7e151628aed2a6abf7158809cf4f3c");
    KeySchedule ks;
    // Filled with a nonzero value first, so that bytes ExpandKey fails to clear show up in the
    // loop at the end.
    std::fill(std::begin(ks.bytes), std::end(ks.bytes), 0xAA);
    ExpandKey(key.data(), ks, 4);
    // A word is 4 bytes, so w[4], the first one not copied from the key, starts at byte 16 and
    // w[40] at byte 160.
    EXPECT_EQ(toHex(ks.bytes + 16, 4), "a0fafe17");                           // w[4]
    EXPECT_EQ(toHex(ks.bytes + 160, 16), "d014f9a8c9ee2589e13f0cc8b6630ca6"); // w[40..43]
    // A 128-bit key needs 11 round keys of 16 bytes, which end at byte 176. The 240 bytes make
    // room for the 15 round keys of a 256-bit key, and the unused rest must be zero.
    for (int i = 176; i < 240; ++i)                                           // zeroed first
        ASSERT_EQ(ks.bytes[i], 0) << i;
}

// Four blocks of 16 bytes, one on each line, used by all the mode cases and by the OFB test.
const char* const kSp800Plain = "6bc1bee22e409f96e93d7e117393172a"
                                "ae2d8a571e03ac9c9eb76fac45af8e51"
                                "30c81c46a35ce411e5fbc1191a0a52ef"
                                "f69f2445df4f9b17ad2b417be66c3710";

struct ModeCase {
    const char* name;
    TAESType mode;
    const char* key;
    const char* iv;
    const char* cipher;
    const char* cvAfter; // the chaining value after the four blocks
};

// Encrypts one block at a time, then decrypts and encrypts again in batches. The two ways of
// calling are thus held to the same published result.
TEST_P(AesKnownAnswer, Sp800_38aModes)
{
    const char* k128 = "2b7e151628aed2a6abf7158809cf4f3c";
    const char* iv = "000102030405060708090a0b0c0d0e0f";
    const ModeCase cases[] = {
        {"F.2.1 CBC-AES128", TAESType::atCBC, k128, iv,
         "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
         "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7",
         "3ff1caa1681fac09120eca307586e1a7"},
        {"F.2.3 CBC-AES192", TAESType::atCBC, "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
         iv,
         "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a"
         "571b242012fb7ae07fa9baac3df102e008b0e27988598881d920a9e64f5615cd",
         "08b0e27988598881d920a9e64f5615cd"},
        {"F.2.5 CBC-AES256", TAESType::atCBC,
         "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", iv,
         "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
         "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b",
         "b2eb05e2c39be9fcda6c19078c6a9d1b"},
        {"F.4.1 OFB-AES128", TAESType::atOFB, k128, iv,
         "3b3fd92eb72dad20333449f8e83cfb4a7789508d16918f03f53c52dac54ed825"
         "9740051e9c5fecf64344f7a82260edcc304c6528f659c77866a510d9c1d6ae5e",
         nullptr},
        // The counter's low bytes run fcfdfeff -> fcfdff00: a carry into byte 14.
        {"F.5.1 CTR-AES128", TAESType::atCTR, k128, "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff",
         "874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff"
         "5ae4df3edbd5d35e5b4f09020db03eab1e031dda2fbe03d1792170a0f3009cee",
         "f0f1f2f3f4f5f6f7f8f9fafbfcfdff03"},
    };
    const auto plain = hex(kSp800Plain);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto key = hex(c.key);
        const int Nk = static_cast<int>(key.size() / 4);
        KeySchedule ks;
        ExpandKey(key.data(), ks, Nk);

        // Block by block, then all four blocks in one call.
        auto cv = hex(c.iv);
        std::vector<std::uint8_t> out(64);
        // cv links the calls: each one leaves in it what the next block needs, so the blocks must
        // go through in order and with the same cv.
        for (int b = 0; b < 4; ++b)
            EncryptBlockInMode(plain.data() + 16 * b, out.data() + 16 * b, ks, Nk, c.mode,
                               cv.data());
        EXPECT_EQ(toHex(out), c.cipher);
        // CBC leaves the last cipher block. CTR leaves the counter four steps on: fcfdfeff,
        // fcfdff00, fcfdff01, fcfdff02, fcfdff03. A null pointer means the value is not checked,
        // as for OFB.
        if (c.cvAfter) {
            EXPECT_EQ(toHex(cv), c.cvAfter);
        }

        // The encryption moved cv on, so it goes back to the IV before each new pass; otherwise
        // even the first block would come out wrong.
        cv = hex(c.iv);
        std::vector<std::uint8_t> back(64);
        DecryptBlocksInMode(out.data(), back.data(), 4, ks, Nk, c.mode, cv.data());
        EXPECT_EQ(toHex(back), kSp800Plain);

        cv = hex(c.iv);
        std::vector<std::uint8_t> inPlace = plain;
        // Source and destination are the same buffer, so a batch must not overwrite input it still
        // has to read.
        EncryptBlocksInMode(inPlace.data(), inPlace.data(), 4, ks, Nk, c.mode, cv.data());
        EXPECT_EQ(toHex(inPlace), c.cipher);
    }
}

// The OFB keystream depends only on key and IV, and the data is merely XORed with it. Encrypting
// twice from the same IV therefore gives back the plain text.
TEST_P(AesKnownAnswer, OfbDecryptionIsTheForwardCipher)
{
    const auto key = hex("2b7e151628aed2a6abf7158809cf4f3c");
    KeySchedule ks;
    ExpandKey(key.data(), ks, 4);
    const auto plain = hex(kSp800Plain);
    auto cv = hex("000102030405060708090a0b0c0d0e0f");
    std::vector<std::uint8_t> once(64), twice(64);
    EncryptBlocksInMode(plain.data(), once.data(), 4, ks, 4, TAESType::atOFB, cv.data());
    cv = hex("000102030405060708090a0b0c0d0e0f");
    EncryptBlocksInMode(once.data(), twice.data(), 4, ks, 4, TAESType::atOFB, cv.data());
    EXPECT_EQ(toHex(twice), kSp800Plain);
}

// The names end up in the test names, where GoogleTest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Paths, AesKnownAnswer, ::testing::ValuesIn(cipher_test::kAllBackends),
                         [](const auto& info) { return cipher_test::backendName(info.param); });

// The counter is one big-endian number with its lowest byte last. So 01ff becomes 0200, fe becomes
// ff without a carry, and a full counter wraps to zero.
TEST(AesCounter, IncrementCarriesThroughEveryByte)
{
    struct Case {
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"ffffffffffffffffffffffffffffffff", "00000000000000000000000000000000"},
        {"000000000000000000000000000001ff", "00000000000000000000000000000200"},
        {"000000000000000000000000000000fe", "000000000000000000000000000000ff"},
        {"00ffffffffffffffffffffffffffffff", "01000000000000000000000000000000"},
    };
    for (const auto& c : cases) {
        auto cv = hex(c.before);
        IncrementCounter(cv.data());
        EXPECT_EQ(toHex(cv), c.after) << c.before;
    }
}

// The mode call steps the counter itself, so callers must not do it again. Only the counter is
// checked: 32 hex zeros are its 16 zero bytes.
TEST(AesCounter, CtrStepFromAllOnesWrapsToZero)
{
    const auto key = hex("000102030405060708090a0b0c0d0e0f");
    KeySchedule ks;
    ExpandKey(key.data(), ks, 4);
    auto cv = hex("ffffffffffffffffffffffffffffffff");
    std::uint8_t in[16] = {}, out[16];
    EncryptBlockInMode(in, out, ks, 4, TAESType::atCTR, cv.data());
    EXPECT_EQ(toHex(cv), std::string(32, '0'));
}

// The second argument is the number of data bytes already in the block. The rest is filled with
// the count of added bytes: 13 data bytes are followed by three 3s, and 0 data bytes give a whole
// block of 16s.
TEST(AesPadding, PadBlockFillsFromTheDataEnd)
{
    for (int r = 0; r <= 15; ++r) {
        std::uint8_t block[16];
        std::fill(std::begin(block), std::end(block), 0xEE);
        EXPECT_EQ(PadBlock(block, r), 0);
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(block[i], i < r ? 0xEE : 16 - r) << "r=" << r << " i=" << i;
    }
    std::uint8_t block[16];
    // A full block leaves no room for padding, which needs at least one byte, so 16 is refused
    // just like a negative count.
    EXPECT_THROW(PadBlock(block, 16), std::invalid_argument);
    EXPECT_THROW(PadBlock(block, -1), std::invalid_argument);
}

TEST(AesCbc, TwoBlocksRoundTripAndChainingValueIsLastCipherBlock)
{
    const auto key = hex("000102030405060708090a0b0c0d0e0f");
    KeySchedule ks;
    ExpandKey(key.data(), ks, 4);
    const auto iv = hex("0f0e0d0c0b0a09080706050403020100");
    const auto plain = hex("00112233445566778899aabbccddeeff102132435465768798a9bacbdcedfe0f");
    auto cv = iv;
    std::vector<std::uint8_t> cipher(32), back(32);
    for (int b = 0; b < 2; ++b)
        EncryptBlockInMode(plain.data() + 16 * b, cipher.data() + 16 * b, ks, 4, TAESType::atCBC,
                           cv.data());
    // The second cipher block starts at byte 16. It is what a third block would be chained to.
    EXPECT_EQ(toHex(cv), toHex(cipher.data() + 16, 16));
    cv = iv;
    for (int b = 0; b < 2; ++b)
        DecryptBlockInMode(cipher.data() + 16 * b, back.data() + 16 * b, ks, 4, TAESType::atCBC,
                           cv.data());
    EXPECT_EQ(toHex(back), toHex(plain));
}

TEST(AesKey, RejectsKeySizesOtherThan4_6_8Words)
{
    std::uint8_t key[32] = {};
    KeySchedule ks;
    // Five words are 20 bytes, well inside the 32-byte buffer, so the refusal must come from the
    // word count itself.
    EXPECT_THROW(ExpandKey(key, ks, 5), std::invalid_argument);
}

} // namespace
