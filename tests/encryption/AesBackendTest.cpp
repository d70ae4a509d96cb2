// The portable and the AES-NI paths against each other and against OpenSSL's libcrypto, on
// random keys and data, every mode and key size, block counts around the 8-block batches.

#include "CipherTestSupport.h"

#include "encryption/AesBlock.h"

#include <openssl/evp.h>

#include <memory>

using namespace encryption;
using cipher_test::toHex;

namespace {

struct PathRun {
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> cv;
};

PathRun runOn(AesBackend backend, bool encrypt, TAESType mode, const std::vector<std::uint8_t>& key,
              const std::vector<std::uint8_t>& iv, const std::vector<std::uint8_t>& in,
              bool inPlace)
{
    cipher_test::BackendGuard guard(backend);
    EXPECT_TRUE(guard.ok());
    const int Nk = static_cast<int>(key.size() / 4);
    KeySchedule ks;
    ExpandKey(key.data(), ks, Nk);
    PathRun r{in, iv};
    std::vector<std::uint8_t> out(in.size());
    std::uint8_t* dst = inPlace ? r.out.data() : out.data();
    const std::size_t blocks = in.size() / 16;
    if (encrypt)
        EncryptBlocksInMode(in.data(), dst, blocks, ks, Nk, mode, r.cv.data());
    else
        DecryptBlocksInMode(in.data(), dst, blocks, ks, Nk, mode, r.cv.data());
    if (!inPlace)
        r.out = out;
    return r;
}

const EVP_CIPHER* evpCipher(TAESType mode, std::size_t keyBytes)
{
    const int i = keyBytes == 16 ? 0 : keyBytes == 24 ? 1 : 2;
    const EVP_CIPHER* const ecb[] = {EVP_aes_128_ecb(), EVP_aes_192_ecb(), EVP_aes_256_ecb()};
    const EVP_CIPHER* const cbc[] = {EVP_aes_128_cbc(), EVP_aes_192_cbc(), EVP_aes_256_cbc()};
    const EVP_CIPHER* const ofb[] = {EVP_aes_128_ofb(), EVP_aes_192_ofb(), EVP_aes_256_ofb()};
    const EVP_CIPHER* const ctr[] = {EVP_aes_128_ctr(), EVP_aes_192_ctr(), EVP_aes_256_ctr()};
    switch (mode) {
    case TAESType::atECB:
        return ecb[i];
    case TAESType::atCBC:
        return cbc[i];
    case TAESType::atOFB:
        return ofb[i];
    case TAESType::atCTR:
        return ctr[i];
    }
    return nullptr;
}

std::vector<std::uint8_t> openssl(bool encrypt, TAESType mode, const std::vector<std::uint8_t>& key,
                                  const std::vector<std::uint8_t>& iv,
                                  const std::vector<std::uint8_t>& in)
{
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    EXPECT_EQ(EVP_CipherInit_ex(ctx.get(), evpCipher(mode, key.size()), nullptr, key.data(),
                                mode == TAESType::atECB ? nullptr : iv.data(), encrypt ? 1 : 0),
              1);
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    std::vector<std::uint8_t> out(in.size() + 16);
    int n = 0, tail = 0;
    EXPECT_EQ(EVP_CipherUpdate(ctx.get(), out.data(), &n, in.data(), static_cast<int>(in.size())),
              1);
    EXPECT_EQ(EVP_CipherFinal_ex(ctx.get(), out.data() + n, &tail), 1);
    out.resize(static_cast<std::size_t>(n + tail));
    return out;
}

std::vector<std::uint8_t> bytes(std::size_t n, unsigned seed)
{
    const QByteArray d = cipher_test::randomData(static_cast<qsizetype>(n), seed);
    return {d.begin(), d.end()};
}

TEST(AesPaths, PortableAesNiAndOpenSslAgreeOnRandomData)
{
    if (!aesNiAvailable())
        GTEST_SKIP() << "this processor has no AES-NI";
    const TAESType modes[] = {TAESType::atECB, TAESType::atCBC, TAESType::atOFB, TAESType::atCTR};
    const std::size_t blockCounts[] = {1, 7, 8, 9, 16, 17, 100};
    unsigned seed = 1;
    for (const std::size_t keyBytes : {16u, 24u, 32u})
        for (const TAESType mode : modes)
            for (const std::size_t blocks : blockCounts)
                for (const bool encrypt : {true, false}) {
                    SCOPED_TRACE(testing::Message()
                                 << "key " << keyBytes << " mode " << int(mode) << " blocks "
                                 << blocks << (encrypt ? " encrypt" : " decrypt"));
                    const auto key = bytes(keyBytes, ++seed);
                    const auto iv = bytes(16, ++seed);
                    const auto in = bytes(16 * blocks, ++seed);
                    const PathRun portable =
                        runOn(AesBackend::Portable, encrypt, mode, key, iv, in, false);
                    const PathRun ni = runOn(AesBackend::AesNi, encrypt, mode, key, iv, in, false);
                    const PathRun niInPlace =
                        runOn(AesBackend::AesNi, encrypt, mode, key, iv, in, true);
                    const PathRun portableInPlace =
                        runOn(AesBackend::Portable, encrypt, mode, key, iv, in, true);
                    EXPECT_EQ(toHex(portable.out), toHex(openssl(encrypt, mode, key, iv, in)));
                    EXPECT_EQ(toHex(ni.out), toHex(portable.out));
                    EXPECT_EQ(toHex(niInPlace.out), toHex(portable.out));
                    EXPECT_EQ(toHex(portableInPlace.out), toHex(portable.out));
                    EXPECT_EQ(toHex(ni.cv), toHex(portable.cv));
                    EXPECT_EQ(toHex(niInPlace.cv), toHex(portable.cv));
                }
}

TEST(AesPaths, PortablePathMatchesOpenSslWithoutAesNi)
{
    // Runs everywhere: the fallback alone against the reference.
    const auto key = bytes(16, 77);
    const auto iv = bytes(16, 78);
    const auto in = bytes(16 * 33, 79);
    const PathRun enc = runOn(AesBackend::Portable, true, TAESType::atCBC, key, iv, in, false);
    EXPECT_EQ(toHex(enc.out), toHex(openssl(true, TAESType::atCBC, key, iv, in)));
    const PathRun dec =
        runOn(AesBackend::Portable, false, TAESType::atCBC, key, iv, enc.out, false);
    EXPECT_EQ(toHex(dec.out), toHex(in));
}

TEST(AesPaths, ChoosingAesNiFollowsTheProcessor)
{
    EXPECT_EQ(forceAesBackend(AesBackend::AesNi), aesNiAvailable());
    EXPECT_EQ(activeAesBackend(), aesNiAvailable() ? AesBackend::AesNi : AesBackend::Portable);
    EXPECT_TRUE(forceAesBackend(AesBackend::Portable));
    EXPECT_EQ(activeAesBackend(), AesBackend::Portable);
    clearForcedAesBackend();
    EXPECT_EQ(activeAesBackend(), aesNiAvailable() ? AesBackend::AesNi : AesBackend::Portable);
}

TEST(AesPaths, RandomBytesFillsTheBufferAndDiffersBetweenCalls)
{
    std::vector<std::uint8_t> a(64, 0), b(64, 0);
    ASSERT_EQ(RandomBytes(a.size(), a.data()), 0);
    ASSERT_EQ(RandomBytes(b.size(), b.data()), 0);
    EXPECT_NE(a, b);
    EXPECT_NE(a, std::vector<std::uint8_t>(64, 0));
}

} // namespace
