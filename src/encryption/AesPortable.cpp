// Constant-time AES without tables. The S-box is computed: inversion in GF(2^8) as x^254 with
// carry-less products done by masks, then the affine map, on eight bytes at once packed in a
// 64-bit word. No memory access depends on the key or the data, so cache timing reveals
// nothing (a 256-byte lookup table would).

#include "encryption/AesBackends.h"

#include <cstring>

namespace encryption::detail {

namespace {

using u64 = std::uint64_t;
constexpr u64 kOnes = 0x0101010101010101ULL;

// Multiplication by x in every byte.
inline u64 xtime(u64 a)
{
    return ((a & 0x7f7f7f7f7f7f7f7fULL) << 1) ^ (((a >> 7) & kOnes) * 0x1b);
}

inline u64 gfMul(u64 a, u64 b)
{
    u64 r = 0;
    for (int i = 0; i < 8; ++i) {
        r ^= a & (((b >> i) & kOnes) * 0xff);
        a = xtime(a);
    }
    return r;
}

// Squaring is linear: bit i of a contributes x^(2i) mod the AES polynomial.
inline u64 gfSquare(u64 a)
{
    constexpr std::uint8_t kSquares[8] = {0x01, 0x04, 0x10, 0x40, 0x1b, 0x6c, 0xab, 0x9a};
    u64 r = 0;
    for (int i = 0; i < 8; ++i)
        r ^= ((a >> i) & kOnes) * kSquares[i];
    return r;
}

// x^254, the inverse of x (0 stays 0): 4 products and 7 squarings.
inline u64 gfInverse(u64 x)
{
    const u64 x2 = gfSquare(x);
    const u64 x3 = gfMul(x2, x);
    const u64 x12 = gfSquare(gfSquare(x3));
    const u64 x15 = gfMul(x12, x3);
    const u64 x240 = gfSquare(gfSquare(gfSquare(gfSquare(x15))));
    return gfMul(gfMul(x240, x12), x2);
}

inline u64 rotlBytes(u64 a, int k)
{
    const u64 left = (a << k) & (kOnes * ((0xffu << k) & 0xffu));
    const u64 right = (a >> (8 - k)) & (kOnes * (0xffu >> (8 - k)));
    return left | right;
}

inline u64 subBytes(u64 a)
{
    const u64 b = gfInverse(a);
    return b ^ rotlBytes(b, 1) ^ rotlBytes(b, 2) ^ rotlBytes(b, 3) ^ rotlBytes(b, 4) ^
           (kOnes * 0x63);
}

inline u64 invSubBytes(u64 a)
{
    return gfInverse(rotlBytes(a, 1) ^ rotlBytes(a, 3) ^ rotlBytes(a, 6) ^ (kOnes * 0x05));
}

// Rotations inside each 32-bit column: byte i takes byte i+1 (i+2, i+3) of the column.
inline u64 colRot8(u64 w)
{
    return ((w >> 8) & 0x00ffffff00ffffffULL) | ((w << 24) & 0xff000000ff000000ULL);
}
inline u64 colRot16(u64 w)
{
    return ((w >> 16) & 0x0000ffff0000ffffULL) | ((w << 16) & 0xffff0000ffff0000ULL);
}
inline u64 colRot24(u64 w)
{
    return ((w >> 24) & 0x000000ff000000ffULL) | ((w << 8) & 0xffffff00ffffff00ULL);
}

// b_i = 2a_i + 3a_(i+1) + a_(i+2) + a_(i+3) on two columns at once.
inline u64 mixColumns(u64 w)
{
    const u64 r1 = colRot8(w);
    return xtime(w ^ r1) ^ r1 ^ colRot16(w) ^ colRot24(w);
}

// The inverse matrix is the forward one after a cheap pre-step.
inline u64 invMixColumns(u64 w)
{
    return mixColumns(w ^ xtime(xtime(w ^ colRot16(w))));
}

struct State {
    u64 lo, hi; // bytes 0..7 and 8..15 (columns 0-1 and 2-3), little-endian
};

inline State load(const std::uint8_t* p)
{
    State s;
    std::memcpy(&s.lo, p, 8);
    std::memcpy(&s.hi, p + 8, 8);
    return s;
}

inline void store(const State& s, std::uint8_t* p)
{
    std::memcpy(p, &s.lo, 8);
    std::memcpy(p + 8, &s.hi, 8);
}

inline void addRoundKey(State& s, const KeySchedule& ks, int round)
{
    const State k = load(ks.bytes + 16 * round);
    s.lo ^= k.lo;
    s.hi ^= k.hi;
}

// Byte r + 4c of the output takes byte r + 4((c + dir*r) mod 4); fixed positions, no secrets.
inline void shiftRows(State& s, int dir)
{
    std::uint8_t in[16], out[16];
    store(s, in);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            out[r + 4 * c] = in[r + 4 * ((c + dir * r + 4) & 3)];
    s = load(out);
}

void encryptOne(const KeySchedule& ks, int Nr, const std::uint8_t* in, std::uint8_t* out)
{
    State s = load(in);
    addRoundKey(s, ks, 0);
    for (int round = 1; round <= Nr; ++round) {
        s.lo = subBytes(s.lo);
        s.hi = subBytes(s.hi);
        shiftRows(s, +1);
        if (round != Nr) {
            s.lo = mixColumns(s.lo);
            s.hi = mixColumns(s.hi);
        }
        addRoundKey(s, ks, round);
    }
    store(s, out);
}

void decryptOne(const KeySchedule& ks, int Nr, const std::uint8_t* in, std::uint8_t* out)
{
    State s = load(in);
    addRoundKey(s, ks, Nr);
    for (int round = Nr - 1; round >= 0; --round) {
        shiftRows(s, -1);
        s.lo = invSubBytes(s.lo);
        s.hi = invSubBytes(s.hi);
        addRoundKey(s, ks, round);
        if (round != 0) {
            s.lo = invMixColumns(s.lo);
            s.hi = invMixColumns(s.hi);
        }
    }
    store(s, out);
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
    return static_cast<std::uint32_t>(subBytes(word));
}

const AesOps& portableOps()
{
    static const AesOps ops{encryptBlocks, decryptBlocks, cbcEncrypt, cbcDecrypt};
    return ops;
}

} // namespace encryption::detail
