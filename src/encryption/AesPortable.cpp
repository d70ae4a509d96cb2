// Constant-time AES without tables. The S-box is computed: inversion in GF(2^8) as x^254 with
// carry-less products done by masks, then the affine map, on all sixteen bytes at once. No memory
// access depends on the key or the data, so cache timing reveals nothing (a 256-byte lookup table
// would).

#include "encryption/AesBackends.h"

#include <array>
#include <bit>
#include <cstring>

namespace encryption::detail {

namespace {

// The whole state as one vector of two 64-bit lanes (bytes 0..7 and 8..15, columns 0-1 and
// 2-3). GCC's vector extension maps it onto SSE2 or NEON; plain C++ semantics elsewhere.
using u64 = std::uint64_t;
typedef u64 State __attribute__((vector_size(16)));
typedef std::uint8_t Bytes __attribute__((vector_size(16)));
static_assert(std::endian::native == std::endian::little, "columns are read little-endian");

constexpr State splat(u64 v)
{
    return State{v, v};
}
constexpr u64 kOnes = 0x0101010101010101ULL;

// Bytes of 0 or 1 become 0x00 or 0xff (x * 255 without a multiply).
inline State spread(State bits)
{
    return (bits << 8) - bits;
}

// Multiplication by x in every byte.
inline State xtime(State a)
{
    const State high = (a >> 7) & splat(kOnes);
    return ((a & splat(0x7f7f7f7f7f7f7f7fULL)) << 1) ^ high ^ (high << 1) ^ (high << 3) ^
           (high << 4); // high * 0x1b
}

inline State gfMul(State a, State b)
{
    State r = splat(0);
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
        r ^= a & spread((b >> i) & splat(kOnes));
        a = xtime(a);
    }
    return r;
}

// Compile-time GF(2^8) product, only for building constants.
constexpr std::uint8_t constMul(std::uint8_t a, std::uint8_t b)
{
    std::uint8_t r = 0;
    for (int i = 0; i < 8; ++i, b >>= 1) {
        if (b & 1)
            r ^= a;
        a = static_cast<std::uint8_t>((a << 1) ^ ((a >> 7) * 0x1b));
    }
    return r;
}

// Raising to the power 2^k is linear over GF(2): bit i of a contributes x^(i * 2^k).
constexpr std::array<std::uint8_t, 8> frobeniusTerms(int k)
{
    std::array<std::uint8_t, 8> terms{};
    for (int i = 0; i < 8; ++i) {
        std::uint8_t v = static_cast<std::uint8_t>(1u << i);
        for (int j = 0; j < k; ++j)
            v = constMul(v, v);
        terms[i] = v;
    }
    return terms;
}

template <int k> inline State gfPow2k(State a)
{
    static constexpr std::array<std::uint8_t, 8> kTerms = frobeniusTerms(k);
    State r = splat(0);
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i)
        r ^= spread((a >> i) & splat(kOnes)) & splat(kOnes * kTerms[i]);
    return r;
}

// x^254, the inverse of x (0 stays 0): 4 products and 3 linear maps.
inline State gfInverse(State x)
{
    const State x2 = gfPow2k<1>(x);
    const State x3 = gfMul(x2, x);
    const State x12 = gfPow2k<2>(x3);
    const State x15 = gfMul(x12, x3);
    const State x240 = gfPow2k<4>(x15);
    return gfMul(gfMul(x240, x12), x2);
}

inline State rotlBytes(State a, int k)
{
    const State left = (a << k) & splat(kOnes * ((0xffu << k) & 0xffu));
    const State right = (a >> (8 - k)) & splat(kOnes * (0xffu >> (8 - k)));
    return left | right;
}

inline State subBytes(State a)
{
    const State b = gfInverse(a);
    return b ^ rotlBytes(b, 1) ^ rotlBytes(b, 2) ^ rotlBytes(b, 3) ^ rotlBytes(b, 4) ^
           splat(kOnes * 0x63);
}

inline State invSubBytes(State a)
{
    return gfInverse(rotlBytes(a, 1) ^ rotlBytes(a, 3) ^ rotlBytes(a, 6) ^ splat(kOnes * 0x05));
}

// Rotations inside each 32-bit column: byte i takes byte i+1 (i+2, i+3) of the column.
inline State colRot8(State w)
{
    return ((w >> 8) & splat(0x00ffffff00ffffffULL)) | ((w << 24) & splat(0xff000000ff000000ULL));
}
inline State colRot16(State w)
{
    return ((w >> 16) & splat(0x0000ffff0000ffffULL)) | ((w << 16) & splat(0xffff0000ffff0000ULL));
}
inline State colRot24(State w)
{
    return ((w >> 24) & splat(0x000000ff000000ffULL)) | ((w << 8) & splat(0xffffff00ffffff00ULL));
}

// b_i = 2a_i + 3a_(i+1) + a_(i+2) + a_(i+3) on every column.
inline State mixColumns(State w)
{
    const State r1 = colRot8(w);
    return xtime(w ^ r1) ^ r1 ^ colRot16(w) ^ colRot24(w);
}

// The inverse matrix is the forward one after a cheap pre-step.
inline State invMixColumns(State w)
{
    return mixColumns(w ^ xtime(xtime(w ^ colRot16(w))));
}

// Byte r + 4c takes byte r + 4((c + r) mod 4), or (c - r) for the inverse: fixed positions.
inline State shiftRows(State s)
{
    return State(
        __builtin_shuffle(Bytes(s), Bytes{0, 5, 10, 15, 4, 9, 14, 3, 8, 13, 2, 7, 12, 1, 6, 11}));
}
inline State invShiftRows(State s)
{
    return State(
        __builtin_shuffle(Bytes(s), Bytes{0, 13, 10, 7, 4, 1, 14, 11, 8, 5, 2, 15, 12, 9, 6, 3}));
}

inline State load(const std::uint8_t* p)
{
    State s;
    std::memcpy(&s, p, 16);
    return s;
}

inline void store(const State& s, std::uint8_t* p)
{
    std::memcpy(p, &s, 16);
}

inline State roundKey(const KeySchedule& ks, int round)
{
    return load(ks.bytes + 16 * round);
}

void encryptOne(const KeySchedule& ks, int Nr, const std::uint8_t* in, std::uint8_t* out)
{
    State s = load(in) ^ roundKey(ks, 0);
    for (int round = 1; round < Nr; ++round)
        s = mixColumns(shiftRows(subBytes(s))) ^ roundKey(ks, round);
    store(shiftRows(subBytes(s)) ^ roundKey(ks, Nr), out);
}

void decryptOne(const KeySchedule& ks, int Nr, const std::uint8_t* in, std::uint8_t* out)
{
    State s = load(in) ^ roundKey(ks, Nr);
    for (int round = Nr - 1; round > 0; --round)
        s = invMixColumns(invSubBytes(invShiftRows(s)) ^ roundKey(ks, round));
    store(invSubBytes(invShiftRows(s)) ^ roundKey(ks, 0), out);
}

void encryptBlocks(const KeySchedule& ks, int Nr, const std::uint8_t* in, std::uint8_t* out,
                   std::size_t blocks)
{
    for (std::size_t i = 0; i < blocks; ++i)
        encryptOne(ks, Nr, in + 16 * i, out + 16 * i);
}

void decryptBlocks(const KeySchedule& ks, int Nr, const std::uint8_t* in, std::uint8_t* out,
                   std::size_t blocks)
{
    for (std::size_t i = 0; i < blocks; ++i)
        decryptOne(ks, Nr, in + 16 * i, out + 16 * i);
}

void cbcEncrypt(const KeySchedule& ks, int Nr, std::uint8_t* cv, const std::uint8_t* in,
                std::uint8_t* out, std::size_t blocks)
{
    for (std::size_t i = 0; i < blocks; ++i) {
        std::uint8_t x[16];
        for (int j = 0; j < 16; ++j)
            x[j] = in[16 * i + j] ^ cv[j];
        encryptOne(ks, Nr, x, cv);
        std::memcpy(out + 16 * i, cv, 16);
    }
}

void cbcDecrypt(const KeySchedule& ks, int Nr, std::uint8_t* cv, const std::uint8_t* in,
                std::uint8_t* out, std::size_t blocks)
{
    for (std::size_t i = 0; i < blocks; ++i) {
        std::uint8_t c[16], p[16];
        std::memcpy(c, in + 16 * i, 16); // in may be out
        decryptOne(ks, Nr, c, p);
        for (int j = 0; j < 16; ++j)
            out[16 * i + j] = p[j] ^ cv[j];
        std::memcpy(cv, c, 16);
    }
}

} // namespace

std::uint32_t subWord(std::uint32_t word)
{
    return static_cast<std::uint32_t>(subBytes(State{word, 0})[0]);
}

const AesOps& portableOps()
{
    static const AesOps ops{encryptBlocks, decryptBlocks, cbcEncrypt, cbcDecrypt};
    return ops;
}

} // namespace encryption::detail
