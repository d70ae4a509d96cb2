// AES with the processor's AES instructions. Only these functions are compiled for AES-NI, so
// the rest of the program still runs on any x86-64; they are called only after a CPUID check.
// CBC encryption is serial by nature; CBC decryption keeps eight blocks in flight to hide the
// latency of the round instruction. Loops are fully unrolled so that the round keys and the
// blocks stay in registers.

#include "encryption/AesBackends.h"

#include <immintrin.h>
#include <wmmintrin.h>

#define QM_AESNI __attribute__((target("aes,sse4.1")))

namespace encryption::detail {

namespace {

QM_AESNI inline __m128i loadu(const std::uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

QM_AESNI inline void storeu(std::uint8_t* p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

template <int Nr> struct RoundKeys {
    __m128i k[Nr + 1];
};

template <int Nr> QM_AESNI inline RoundKeys<Nr> encryptionKeys(const KeySchedule& ks)
{
    RoundKeys<Nr> rk;
#pragma GCC unroll 16
    for (int i = 0; i <= Nr; ++i)
        rk.k[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(ks.bytes + 16 * i));
    return rk;
}

// The equivalent inverse cipher's keys, in the order they are applied.
template <int Nr> QM_AESNI inline RoundKeys<Nr> decryptionKeys(const KeySchedule& ks)
{
    const RoundKeys<Nr> e = encryptionKeys<Nr>(ks);
    RoundKeys<Nr> d;
    d.k[0] = e.k[Nr];
#pragma GCC unroll 16
    for (int i = 1; i < Nr; ++i)
        d.k[i] = _mm_aesimc_si128(e.k[Nr - i]);
    d.k[Nr] = e.k[0];
    return d;
}

template <int Nr> QM_AESNI inline __m128i encryptRounds(__m128i x, const RoundKeys<Nr>& rk)
{
#pragma GCC unroll 16
    for (int i = 1; i < Nr; ++i)
        x = _mm_aesenc_si128(x, rk.k[i]);
    return _mm_aesenclast_si128(x, rk.k[Nr]);
}

template <int Nr> QM_AESNI inline __m128i decryptRounds(__m128i x, const RoundKeys<Nr>& rk)
{
#pragma GCC unroll 16
    for (int i = 1; i < Nr; ++i)
        x = _mm_aesdec_si128(x, rk.k[i]);
    return _mm_aesdeclast_si128(x, rk.k[Nr]);
}

template <int Nr>
QM_AESNI void encryptBlocksT(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out,
                             std::size_t blocks)
{
    const RoundKeys<Nr> rk = encryptionKeys<Nr>(ks);
    for (std::size_t i = 0; i < blocks; ++i)
        storeu(out + 16 * i, encryptRounds<Nr>(_mm_xor_si128(loadu(in + 16 * i), rk.k[0]), rk));
}

template <int Nr>
QM_AESNI void decryptBlocksT(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out,
                             std::size_t blocks)
{
    const RoundKeys<Nr> rk = decryptionKeys<Nr>(ks);
    for (std::size_t i = 0; i < blocks; ++i)
        storeu(out + 16 * i, decryptRounds<Nr>(_mm_xor_si128(loadu(in + 16 * i), rk.k[0]), rk));
}

template <int Nr>
QM_AESNI void cbcEncryptT(const KeySchedule& ks, std::uint8_t* cv, const std::uint8_t* in,
                          std::uint8_t* out, std::size_t blocks)
{
    const RoundKeys<Nr> rk = encryptionKeys<Nr>(ks);
    __m128i c = loadu(cv);
    for (std::size_t i = 0; i < blocks; ++i) {
        // Plain text XOR round key 0 does not wait for the previous block.
        const __m128i x = _mm_xor_si128(loadu(in + 16 * i), rk.k[0]);
        c = encryptRounds<Nr>(_mm_xor_si128(x, c), rk);
        storeu(out + 16 * i, c);
    }
    storeu(cv, c);
}

template <int Nr>
QM_AESNI void cbcDecryptT(const KeySchedule& ks, std::uint8_t* cv, const std::uint8_t* in,
                          std::uint8_t* out, std::size_t blocks)
{
    constexpr int kLanes = 8;
    const RoundKeys<Nr> rk = decryptionKeys<Nr>(ks);
    __m128i c = loadu(cv);
    std::size_t i = 0;
    for (; i + kLanes <= blocks; i += kLanes) {
        const std::uint8_t* src = in + 16 * i;
        __m128i x[kLanes];
#pragma GCC unroll 16
        for (int j = 0; j < kLanes; ++j)
            x[j] = _mm_xor_si128(loadu(src + 16 * j), rk.k[0]);
#pragma GCC unroll 16
        for (int r = 1; r < Nr; ++r) {
#pragma GCC unroll 16
            for (int j = 0; j < kLanes; ++j)
                x[j] = _mm_aesdec_si128(x[j], rk.k[r]);
        }
#pragma GCC unroll 16
        for (int j = 0; j < kLanes; ++j)
            x[j] = _mm_aesdeclast_si128(x[j], rk.k[Nr]);
        // Stored from the last lane down, so an in-place call reads each cipher block before
        // its own output overwrites it.
        const __m128i next = loadu(src + 16 * (kLanes - 1));
#pragma GCC unroll 16
        for (int j = kLanes - 1; j > 0; --j)
            storeu(out + 16 * (i + j), _mm_xor_si128(x[j], loadu(src + 16 * (j - 1))));
        storeu(out + 16 * i, _mm_xor_si128(x[0], c));
        c = next;
    }
    for (; i < blocks; ++i) {
        const __m128i block = loadu(in + 16 * i);
        storeu(out + 16 * i,
               _mm_xor_si128(decryptRounds<Nr>(_mm_xor_si128(block, rk.k[0]), rk), c));
        c = block;
    }
    storeu(cv, c);
}

// Picks the instance for the round count; the loops then run with constant bounds.
#define QM_BY_ROUNDS(fn, Nr, ...)                                                                  \
    switch (Nr) {                                                                                  \
    case 10:                                                                                       \
        fn<10>(__VA_ARGS__);                                                                       \
        break;                                                                                     \
    case 12:                                                                                       \
        fn<12>(__VA_ARGS__);                                                                       \
        break;                                                                                     \
    default:                                                                                       \
        fn<14>(__VA_ARGS__);                                                                       \
        break;                                                                                     \
    }

void encryptBlocks(const KeySchedule& ks, int Nr, const std::uint8_t* in, std::uint8_t* out,
                   std::size_t blocks)
{
    QM_BY_ROUNDS(encryptBlocksT, Nr, ks, in, out, blocks)
}

void decryptBlocks(const KeySchedule& ks, int Nr, const std::uint8_t* in, std::uint8_t* out,
                   std::size_t blocks)
{
    QM_BY_ROUNDS(decryptBlocksT, Nr, ks, in, out, blocks)
}

void cbcEncrypt(const KeySchedule& ks, int Nr, std::uint8_t* cv, const std::uint8_t* in,
                std::uint8_t* out, std::size_t blocks)
{
    QM_BY_ROUNDS(cbcEncryptT, Nr, ks, cv, in, out, blocks)
}

void cbcDecrypt(const KeySchedule& ks, int Nr, std::uint8_t* cv, const std::uint8_t* in,
                std::uint8_t* out, std::size_t blocks)
{
    QM_BY_ROUNDS(cbcDecryptT, Nr, ks, cv, in, out, blocks)
}

} // namespace

const AesOps& aesNiOps()
{
    static const AesOps ops{encryptBlocks, decryptBlocks, cbcEncrypt, cbcDecrypt};
    return ops;
}

} // namespace encryption::detail
