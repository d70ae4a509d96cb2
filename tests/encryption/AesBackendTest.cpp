// The AES paths against each other and against OpenSSL's libcrypto, on random keys and data,
// every mode and key size, block counts around the batches of blocks done side by side.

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

// Runs a whole buffer through one forced path. The path is forced before the key is expanded, so
// key expansion and block work both run under it.
PathRun runOn(AesBackend backend, bool encrypt, TAESType mode, const std::vector<std::uint8_t>& key,
              const std::vector<std::uint8_t>& iv, const std::vector<std::uint8_t>& in,
              bool inPlace)
{
    cipher_test::BackendGuard guard(backend);
    EXPECT_TRUE(guard.ok());
    // The key size in 32-bit words: 16, 24 and 32 bytes give 4, 6 and 8.
    const int Nk = static_cast<int>(key.size() / 4);
    KeySchedule ks;
    ExpandKey(key.data(), ks, Nk);
    // cv starts as the IV and is moved on by the call, so the caller's iv stays as it was and the
    // next run can start from it again.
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

// Picks OpenSSL's cipher by mode, then by key size. Sizes other than 16 and 24 count as 256 bits,
// so callers must pass only 16, 24 or 32. An unlisted mode gives a null pointer.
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

// Computes the reference result in one pass. The input must be whole blocks, because padding is
// off and the final call fails if part of a block is left over.
std::vector<std::uint8_t> openssl(bool encrypt, TAESType mode, const std::vector<std::uint8_t>& key,
                                  const std::vector<std::uint8_t>& iv,
                                  const std::vector<std::uint8_t>& in)
{
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    EXPECT_EQ(EVP_CipherInit_ex(ctx.get(), evpCipher(mode, key.size()), nullptr, key.data(),
                                mode == TAESType::atECB ? nullptr : iv.data(), encrypt ? 1 : 0),
              1);
    // Has to come after the init call, which sets up the context. With padding left on, encryption
    // would add a block and the output would no longer match in length.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    // One spare block, since an update may write more than it was given. Five blocks use a buffer
    // of 96 bytes, which is cut back to 80 below.
    std::vector<std::uint8_t> out(in.size() + 16);
    int n = 0, tail = 0;
    EXPECT_EQ(EVP_CipherUpdate(ctx.get(), out.data(), &n, in.data(), static_cast<int>(in.size())),
              1);
    EXPECT_EQ(EVP_CipherFinal_ex(ctx.get(), out.data() + n, &tail), 1);
    out.resize(static_cast<std::size_t>(n + tail));
    return out;
}

// Copies random bytes into the unsigned type the cipher calls take. The braces hold two iterators,
// so this is the range constructor and not a list of two bytes.
std::vector<std::uint8_t> bytes(std::size_t n, unsigned seed)
{
    const QByteArray d = cipher_test::randomData(static_cast<qsizetype>(n), seed);
    return {d.begin(), d.end()};
}

// Every path the processor can run, forced in turn, against OpenSSL and against each other,
// out of place and in place, with the chaining value each leaves behind.
TEST(AesPaths, EveryPathAgreesWithOpenSslOnRandomData)
{
    const TAESType modes[] = {TAESType::atECB, TAESType::atCBC, TAESType::atOFB, TAESType::atCTR};
    // Around the batches: 4 blocks side by side (byte shuffles), 8 (AES-NI).
    const std::size_t blockCounts[] = {1, 3, 4, 5, 7, 8, 9, 16, 17, 100};
    // Raised before each use, so key, IV and data get different seeds: 2, 3 and 4 in the first
    // case. The fixed start repeats the same 240 cases on each run, so a failure can be reproduced
    // from its trace.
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
                    const std::string expected = toHex(openssl(encrypt, mode, key, iv, in));
                    // The chaining value after the call: the last cipher block in CBC, the
                    // last keystream block in OFB, the counter moved on by `blocks` in CTR.
                    std::string expectedCv;
                    for (const AesBackend backend : cipher_test::kAllBackends) {
                        // Which paths exist depends on the processor, so one it cannot run is
                        // passed over and is no failure.
                        if (!aesBackendAvailable(backend))
                            continue;
                        SCOPED_TRACE(cipher_test::backendName(backend));
                        for (const bool inPlace : {false, true}) {
                            const PathRun run = runOn(backend, encrypt, mode, key, iv, in, inPlace);
                            EXPECT_EQ(toHex(run.out), expected) << "in place " << inPlace;
                            // OpenSSL supplies only the data, so the first run sets the chaining
                            // value and the later ones must match it. This shows that the paths
                            // agree with each other; the known answer tests check the value
                            // itself.
                            if (expectedCv.empty())
                                expectedCv = toHex(run.cv);
                            EXPECT_EQ(toHex(run.cv), expectedCv) << "in place " << inPlace;
                        }
                    }
                }
}

// Works out the preferred path from the same processor checks and expects it whenever nothing is
// forced. Forcing must report whether the path can run, and take effect only if it can.
TEST(AesPaths, AutomaticChoicePrefersAesNiThenShuffles)
{
    const AesBackend best = aesNiAvailable()   ? AesBackend::AesNi
                            : vpermAvailable() ? AesBackend::Vperm
                                               : AesBackend::Portable;
    EXPECT_EQ(activeAesBackend(), best);
    for (const AesBackend backend : cipher_test::kAllBackends) {
        SCOPED_TRACE(cipher_test::backendName(backend));
        EXPECT_EQ(forceAesBackend(backend), aesBackendAvailable(backend));
        if (aesBackendAvailable(backend)) {
            EXPECT_EQ(activeAesBackend(), backend);
        }
        // A forced path stays until it is cleared, so without this the later comparisons with
        // best, and later tests, would run on the wrong path.
        clearForcedAesBackend();
        EXPECT_EQ(activeAesBackend(), best);
    }
    // The portable path is the last resort of the choice above, so it must be there on any
    // processor.
    EXPECT_TRUE(aesBackendAvailable(AesBackend::Portable));
}

TEST(AesPaths, RandomBytesFillsTheBufferAndDiffersBetweenCalls)
{
    std::vector<std::uint8_t> a(64, 0), b(64, 0);
    ASSERT_EQ(RandomBytes(a.size(), a.data()), 0);
    ASSERT_EQ(RandomBytes(b.size(), b.data()), 0);
    // Two equal draws of 64 random bytes are so unlikely that equality means the buffer was not
    // filled or the source repeats itself.
    EXPECT_NE(a, b);
    EXPECT_NE(a, std::vector<std::uint8_t>(64, 0));
}

} // namespace
