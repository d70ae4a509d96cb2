// Constant-time AES on byte shuffles (SSSE3), for processors without AES-NI.
//
// A byte shuffle (pshufb) is a lookup in a 16-entry table held in a register, done on all
// sixteen bytes at once and without touching memory, so it leaks nothing through the cache.
// The S-box cannot be one such lookup, but its inversion in GF(2^8) can be built from a few:
//
// - GF(2^8) is taken as GF(16)[Z] / (Z^2 + aZ + 1). The state is kept in that basis: each
//   byte holds x = i + jZ as the nibbles i (low) and k = i + j (high): k is what the first
//   lookup below needs, so it comes straight out of the byte.
// - The norm x * conj(x) is M = i^2 + a*i*j + j^2 = k^2 + a*i*j, and
//     io = j + 1 / (1/i + a/k) = M / (k + a*i),    jo = i + 1 / (1/j + a/k) = M / (k + a*j).
//   Every step is a lookup of one nibble (1/n, a/n) or an XOR. Division by zero gives
//   "infinity", a value with bit 7 set: XOR with a nibble keeps it, and a shuffle indexed by
//   it gives 0, which is 1/infinity. The degenerate cases (i, j or k zero) come out right.
// - 1/x = conj(x) / M is GF(16)-linear in (k + a*i) / M = 1/io and (k + a*j) / M = 1/jo, so
//   1/x = R/io + S/jo for two constants R, S. The output tables hold n -> L(R/n) and
//   n -> L(S/n) for whatever linear map L comes next: the affine map of the S-box, a product
//   of MixColumns or InvMixColumns, and the change back into the tower basis.
//
// The constants of the affine maps are folded into the round keys, which are moved into the
// tower basis at the start of every call. The tables are computed at compile time from the
// field definitions below.

#include "encryption/AesBackends.h"

#include <array>
#include <cstring>

#include <tmmintrin.h>

#define QM_VPERM __attribute__((target("ssse3")))

namespace encryption::detail {

namespace {

// ---- Field arithmetic at compile time, only to build the tables ----

// GF(2^8) of AES: x^8 + x^4 + x^3 + x + 1.
constexpr std::uint8_t mul256(std::uint8_t a, std::uint8_t b)
{
    std::uint8_t r = 0;
    for (int i = 0; i < 8; ++i, b >>= 1) {
        if (b & 1)
            r ^= a;
        a = static_cast<std::uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1b : 0));
    }
    return r;
}

// GF(16) on nibbles: t^4 + t + 1.
constexpr std::uint8_t mul16(std::uint8_t a, std::uint8_t b)
{
    std::uint8_t r = 0;
    for (int i = 0; i < 4; ++i, b >>= 1) {
        if (b & 1)
            r ^= a;
        a = static_cast<std::uint8_t>(a << 1);
        if (a & 0x10)
            a ^= 0x13;
    }
    return r;
}

constexpr std::uint8_t inv16(std::uint8_t n)
{
    for (std::uint8_t m = 1; m < 16; ++m)
        if (mul16(n, m) == 1)
            return m;
    return 0;
}

constexpr std::uint8_t rotl8(std::uint8_t x, int k)
{
    return static_cast<std::uint8_t>((x << k) | (x >> (8 - k)));
}

// The linear parts of the S-box's affine map and of its inverse.
constexpr std::uint8_t affine(std::uint8_t x)
{
    return x ^ rotl8(x, 1) ^ rotl8(x, 2) ^ rotl8(x, 3) ^ rotl8(x, 4);
}
constexpr std::uint8_t invAffine(std::uint8_t y)
{
    return rotl8(y, 1) ^ rotl8(y, 3) ^ rotl8(y, 6);
}

struct Tower {
    std::uint8_t a = 0;                      // Z^2 + aZ + 1 has no root in GF(16)
    std::array<std::uint8_t, 16> embed{};    // nibble -> the same element of GF(2^8)
    std::array<std::uint8_t, 256> fromAes{}; // AES byte -> packed (i, i + j)
    std::uint8_t R = 0, S = 0;               // 1/x = R/io + S/jo
};

constexpr Tower makeTower()
{
    Tower t;
    // A root of t^4 + t + 1 in GF(2^8) embeds GF(16).
    std::uint8_t beta = 2;
    while (true) {
        const std::uint8_t b2 = mul256(beta, beta);
        if ((mul256(b2, b2) ^ beta ^ 1) == 0)
            break;
        ++beta;
    }
    std::uint8_t power = 1;
    std::array<std::uint8_t, 4> basis{};
    for (int k = 0; k < 4; ++k, power = mul256(power, beta))
        basis[static_cast<std::size_t>(k)] = power;
    for (int n = 0; n < 16; ++n) {
        std::uint8_t e = 0;
        for (int k = 0; k < 4; ++k)
            if (n & (1 << k))
                e ^= basis[static_cast<std::size_t>(k)];
        t.embed[static_cast<std::size_t>(n)] = e;
    }
    // The smallest a for which Z^2 + aZ + 1 is irreducible over GF(16).
    for (std::uint8_t a = 1; a < 16 && t.a == 0; ++a) {
        bool root = false;
        for (std::uint8_t z = 0; z < 16; ++z)
            root = root || (mul16(z, z) ^ mul16(a, z) ^ 1) == 0;
        if (!root)
            t.a = a;
    }
    const std::uint8_t ea = t.embed[t.a];
    std::uint8_t Z = 2;
    while ((mul256(Z, Z) ^ mul256(ea, Z) ^ 1) != 0)
        ++Z;
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) {
            const std::uint8_t x = t.embed[static_cast<std::size_t>(i)] ^
                                   mul256(t.embed[static_cast<std::size_t>(j)], Z);
            t.fromAes[x] = static_cast<std::uint8_t>(i | (i ^ j) << 4);
        }
    // conj(x) = (i + aj) + jZ; written over p = k + ai and q = k + aj (determinant a^2):
    // i + aj = (p + (1 + a + a^2) q) / a^2 and j = (p + (1 + a) q) / a^2.
    const std::uint8_t a2inv = t.embed[inv16(mul16(t.a, t.a))];
    const std::uint8_t c1 = t.embed[1 ^ t.a ^ mul16(t.a, t.a)];
    const std::uint8_t c2 = t.embed[1 ^ t.a];
    t.R = mul256(static_cast<std::uint8_t>(1 ^ Z), a2inv);
    t.S = mul256(static_cast<std::uint8_t>(c1 ^ mul256(c2, Z)), a2inv);
    return t;
}

constexpr Tower kTower = makeTower();

constexpr std::uint8_t toTower(std::uint8_t x)
{
    return kTower.fromAes[x];
}

// A shuffle index with bit 7 set reads as 0: division by zero.
constexpr std::uint8_t kInfinity = 0x80;

struct alignas(16) Table {
    std::array<std::uint8_t, 16> b;
};

template <class F> constexpr Table table(F f)
{
    Table t{};
    for (int n = 0; n < 16; ++n)
        t.b[static_cast<std::size_t>(n)] = f(static_cast<std::uint8_t>(n));
    return t;
}

constexpr Table identity()
{
    return table([](std::uint8_t n) { return n; });
}

// The shuffle that applies `first`, then moves byte r + k of each column to byte r.
constexpr Table rotated(int k, const Table& first)
{
    return table([&](std::uint8_t d) {
        return first.b[static_cast<std::size_t>((d & 12) | ((d + k) & 3))];
    });
}

// n -> out(coefficient / n), 0 for n = 0 (only x = 0 gives it).
template <class F> constexpr Table outTable(std::uint8_t coefficient, F out)
{
    return table([=](std::uint8_t n) -> std::uint8_t {
        return n ? out(mul256(coefficient, kTower.embed[inv16(n)])) : 0;
    });
}

// Both output tables for one linear map after the inversion.
struct OutPair {
    Table r, s;
};
template <class F> constexpr OutPair outPair(F out)
{
    return {outTable(kTower.R, out), outTable(kTower.S, out)};
}

struct Tables {
    Table inv = table([](std::uint8_t n) { return n ? inv16(n) : kInfinity; });
    Table aOver = table([](std::uint8_t n) { return n ? mul16(kTower.a, inv16(n)) : kInfinity; });
    Table lowNibbles = table([](std::uint8_t) -> std::uint8_t { return 0x0f; });
    Table shiftRows{{0, 5, 10, 15, 4, 9, 14, 3, 8, 13, 2, 7, 12, 1, 6, 11}};
    Table invShiftRows{{0, 13, 10, 7, 4, 1, 14, 11, 8, 5, 2, 15, 12, 9, 6, 3}};
    // Byte r of a column takes byte r + 1 of the same column.
    Table rotateColumns = rotated(1, identity());
    // ShiftRows, then byte r of a column takes byte r + k: the terms of MixColumns.
    Table shiftRotate1 = rotated(1, shiftRows);
    Table shiftRotate2 = rotated(2, shiftRows);
    Table shiftRotate3 = rotated(3, shiftRows);

    // Into the tower basis: the plain state for encryption, through the inverse affine map
    // for decryption (both by nibble, XORed).
    Table encInLo = table([](std::uint8_t n) { return toTower(n); });
    Table encInHi =
        table([](std::uint8_t n) { return toTower(static_cast<std::uint8_t>(n << 4)); });
    Table decInLo = table([](std::uint8_t n) { return toTower(invAffine(n)); });
    Table decInHi =
        table([](std::uint8_t n) { return toTower(invAffine(static_cast<std::uint8_t>(n << 4))); });

    // Encryption rounds: S(x) and 2 S(x) in the tower basis; the last round: S(x) as is.
    OutPair sbox = outPair([](std::uint8_t v) { return toTower(affine(v)); });
    OutPair sbox2 = outPair([](std::uint8_t v) { return toTower(mul256(2, affine(v))); });
    OutPair sboxLast = outPair([](std::uint8_t v) { return affine(v); });

    // Decryption rounds: the products of InvMixColumns, ready to be inverted next round.
    OutPair inv9 = outPair([](std::uint8_t v) { return toTower(invAffine(mul256(9, v))); });
    OutPair inv11 = outPair([](std::uint8_t v) { return toTower(invAffine(mul256(11, v))); });
    OutPair inv13 = outPair([](std::uint8_t v) { return toTower(invAffine(mul256(13, v))); });
    OutPair inv14 = outPair([](std::uint8_t v) { return toTower(invAffine(mul256(14, v))); });
    OutPair invLast = outPair([](std::uint8_t v) { return v; });
};

alignas(16) constexpr Tables kTables{};

// The inversion as the vector code does it, on all 256 bytes, checked while compiling.
constexpr std::uint8_t shuffleOne(const Table& t, std::uint8_t index)
{
    return (index & 0x80) ? 0 : t.b[index & 15];
}
constexpr bool inversionHolds()
{
    const Tables& t = kTables;
    for (int x = 0; x < 256; ++x) {
        const std::uint8_t p = toTower(static_cast<std::uint8_t>(x));
        const std::uint8_t i = p & 15, k = p >> 4, j = i ^ k;
        const std::uint8_t ak = shuffleOne(t.aOver, k);
        const std::uint8_t io = shuffleOne(t.inv, shuffleOne(t.inv, i) ^ ak) ^ j;
        const std::uint8_t jo = shuffleOne(t.inv, shuffleOne(t.inv, j) ^ ak) ^ i;
        const std::uint8_t y = shuffleOne(t.invLast.r, io) ^ shuffleOne(t.invLast.s, jo);
        if (x == 0 ? y != 0 : mul256(static_cast<std::uint8_t>(x), y) != 1)
            return false;
    }
    return true;
}
static_assert(inversionHolds());

// The affine constants, moved into the round keys.
constexpr std::uint8_t kEncConstant = toTower(0x63);            // S-box constant, tower basis
constexpr std::uint8_t kDecConstant = toTower(invAffine(0x63)); // inverse S-box's, tower basis

// ---- Vector code ----

QM_VPERM inline __m128i load(const Table& t)
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(t.b.data()));
}
QM_VPERM inline __m128i loadu(const std::uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
QM_VPERM inline void storeu(std::uint8_t* p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
QM_VPERM inline __m128i shuffle(__m128i table, __m128i index)
{
    return _mm_shuffle_epi8(table, index);
}

// A bytewise linear map given by its images of the low and of the high nibbles.
QM_VPERM inline __m128i linearMap(__m128i x, __m128i lo, __m128i hi, __m128i mask)
{
    return _mm_xor_si128(shuffle(lo, _mm_and_si128(x, mask)),
                         shuffle(hi, _mm_and_si128(_mm_srli_epi16(x, 4), mask)));
}

// io and jo of every byte (see the top of the file).
struct Inverted {
    __m128i io, jo;
};

QM_VPERM inline Inverted invert(__m128i x, __m128i mask, __m128i inv, __m128i aOver)
{
    const __m128i i = _mm_and_si128(x, mask);
    const __m128i k = _mm_and_si128(_mm_srli_epi16(x, 4), mask);
    const __m128i ak = shuffle(aOver, k);
    const __m128i j = _mm_xor_si128(i, k);
    const __m128i iak = _mm_xor_si128(shuffle(inv, i), ak);
    const __m128i jak = _mm_xor_si128(shuffle(inv, j), ak);
    return {_mm_xor_si128(shuffle(inv, iak), j), _mm_xor_si128(shuffle(inv, jak), i)};
}

QM_VPERM inline __m128i output(const Inverted& v, const OutPair& t)
{
    return _mm_xor_si128(shuffle(load(t.r), v.io), shuffle(load(t.s), v.jo));
}

// Round keys in the form the rounds apply them; kept on the stack, wiped after the call.
struct RoundKeys {
    __m128i k[15];
    int Nr;
};

class KeyGuard {
public:
    RoundKeys keys;
    ~KeyGuard() { secureWipe(&keys, sizeof keys); }
};

QM_VPERM inline __m128i splat(std::uint8_t b)
{
    return _mm_set1_epi8(static_cast<char>(b));
}

QM_VPERM void encryptionKeys(const KeySchedule& ks, int Nr, RoundKeys& out)
{
    const __m128i mask = load(kTables.lowNibbles);
    const __m128i lo = load(kTables.encInLo), hi = load(kTables.encInHi);
    out.Nr = Nr;
    for (int r = 0; r < Nr; ++r) {
        __m128i k = linearMap(loadu(ks.bytes + 16 * r), lo, hi, mask);
        out.k[r] = r == 0 ? k : _mm_xor_si128(k, splat(kEncConstant));
    }
    out.k[Nr] = _mm_xor_si128(loadu(ks.bytes + 16 * Nr), splat(0x63));
}

// Multiplication by x in every byte, without branches.
inline std::uint8_t xtime(std::uint8_t b)
{
    return static_cast<std::uint8_t>((b << 1) ^ (0x1b & -(b >> 7)));
}

void invMixColumns(const std::uint8_t* in, std::uint8_t* out)
{
    for (int c = 0; c < 4; ++c) {
        std::uint8_t x1[4], x2[4], x4[4], x8[4];
        for (int r = 0; r < 4; ++r) {
            x1[r] = in[4 * c + r];
            x2[r] = xtime(x1[r]);
            x4[r] = xtime(x2[r]);
            x8[r] = xtime(x4[r]);
        }
        for (int r = 0; r < 4; ++r) {
            const int r1 = (r + 1) % 4, r2 = (r + 2) % 4, r3 = (r + 3) % 4;
            out[4 * c + r] = x8[r] ^ x4[r] ^ x2[r] ^                     // 14
                             x8[r1] ^ x2[r1] ^ x1[r1] ^                  // 11
                             x8[r2] ^ x4[r2] ^ x1[r2] ^ x8[r3] ^ x1[r3]; // 13, 9
        }
    }
}

// The equivalent inverse cipher's keys, in the order they are applied.
QM_VPERM void decryptionKeys(const KeySchedule& ks, int Nr, RoundKeys& out)
{
    const __m128i mask = load(kTables.lowNibbles);
    const __m128i lo = load(kTables.decInLo), hi = load(kTables.decInHi);
    const __m128i constant = splat(kDecConstant);
    out.Nr = Nr;
    out.k[0] = _mm_xor_si128(linearMap(loadu(ks.bytes + 16 * Nr), lo, hi, mask), constant);
    for (int r = 1; r < Nr; ++r) {
        alignas(16) std::uint8_t mixed[16];
        invMixColumns(ks.bytes + 16 * (Nr - r), mixed);
        out.k[r] = _mm_xor_si128(linearMap(loadu(mixed), lo, hi, mask), constant);
        secureWipe(mixed, sizeof mixed);
    }
    out.k[Nr] = loadu(ks.bytes);
}

// L blocks side by side: the rounds of one block depend on each other, those of different
// blocks do not, so the processor overlaps them.
template <int L> QM_VPERM inline void encryptLanes(const RoundKeys& rk, __m128i (&x)[L])
{
    const __m128i mask = load(kTables.lowNibbles), inv = load(kTables.inv),
                  aOver = load(kTables.aOver), shift = load(kTables.shiftRows),
                  shift1 = load(kTables.shiftRotate1), shift2 = load(kTables.shiftRotate2),
                  shift3 = load(kTables.shiftRotate3);
    const __m128i inLo = load(kTables.encInLo), inHi = load(kTables.encInHi);
#pragma GCC unroll 8
    for (int l = 0; l < L; ++l)
        x[l] = _mm_xor_si128(linearMap(x[l], inLo, inHi, mask), rk.k[0]);
    for (int r = 1; r < rk.Nr; ++r) {
#pragma GCC unroll 8
        for (int l = 0; l < L; ++l) {
            const Inverted v = invert(x[l], mask, inv, aOver);
            const __m128i s = output(v, kTables.sbox), s2 = output(v, kTables.sbox2);
            // ShiftRows and MixColumns, 2s_r + 3s_(r+1) + s_(r+2) + s_(r+3), as four
            // independent shuffles: a CBC encryption waits on every step of it.
            const __m128i a =
                _mm_xor_si128(shuffle(s2, shift), shuffle(_mm_xor_si128(s2, s), shift1));
            const __m128i b = _mm_xor_si128(shuffle(s, shift2), shuffle(s, shift3));
            x[l] = _mm_xor_si128(_mm_xor_si128(a, b), rk.k[r]);
        }
    }
#pragma GCC unroll 8
    for (int l = 0; l < L; ++l)
        x[l] = _mm_xor_si128(
            shuffle(output(invert(x[l], mask, inv, aOver), kTables.sboxLast), shift), rk.k[rk.Nr]);
}

template <int L> QM_VPERM inline void decryptLanes(const RoundKeys& rk, __m128i (&x)[L])
{
    const __m128i mask = load(kTables.lowNibbles), inv = load(kTables.inv),
                  aOver = load(kTables.aOver), shift = load(kTables.invShiftRows),
                  rotate = load(kTables.rotateColumns);
    const __m128i inLo = load(kTables.decInLo), inHi = load(kTables.decInHi);
#pragma GCC unroll 8
    for (int l = 0; l < L; ++l)
        x[l] = _mm_xor_si128(linearMap(x[l], inLo, inHi, mask), rk.k[0]);
    for (int r = 1; r < rk.Nr; ++r) {
#pragma GCC unroll 8
        for (int l = 0; l < L; ++l) {
            const Inverted v = invert(shuffle(x[l], shift), mask, inv, aOver);
            // 14z_r + 11z_(r+1) + 13z_(r+2) + 9z_(r+3), Horner-fashion over the rotation.
            __m128i t = output(v, kTables.inv9);
            t = _mm_xor_si128(output(v, kTables.inv13), shuffle(t, rotate));
            t = _mm_xor_si128(output(v, kTables.inv11), shuffle(t, rotate));
            t = _mm_xor_si128(output(v, kTables.inv14), shuffle(t, rotate));
            x[l] = _mm_xor_si128(t, rk.k[r]);
        }
    }
#pragma GCC unroll 8
    for (int l = 0; l < L; ++l)
        x[l] = _mm_xor_si128(
            output(invert(shuffle(x[l], shift), mask, inv, aOver), kTables.invLast), rk.k[rk.Nr]);
}

constexpr int kLanes = 4;

template <void (*Lanes1)(const RoundKeys&, __m128i (&)[1]),
          void (*LanesN)(const RoundKeys&, __m128i (&)[kLanes])>
QM_VPERM void blocksInLanes(const RoundKeys& rk, const std::uint8_t* in, std::uint8_t* out,
                            std::size_t blocks)
{
    std::size_t i = 0;
    for (; i + kLanes <= blocks; i += kLanes) {
        __m128i x[kLanes];
        for (int l = 0; l < kLanes; ++l)
            x[l] = loadu(in + 16 * (i + static_cast<std::size_t>(l)));
        LanesN(rk, x);
        for (int l = 0; l < kLanes; ++l)
            storeu(out + 16 * (i + static_cast<std::size_t>(l)), x[l]);
    }
    for (; i < blocks; ++i) {
        __m128i x[1] = {loadu(in + 16 * i)};
        Lanes1(rk, x);
        storeu(out + 16 * i, x[0]);
    }
}

QM_VPERM void encryptBlocks(const KeySchedule& ks, int Nr, const std::uint8_t* in,
                            std::uint8_t* out, std::size_t blocks)
{
    KeyGuard g;
    encryptionKeys(ks, Nr, g.keys);
    blocksInLanes<encryptLanes<1>, encryptLanes<kLanes>>(g.keys, in, out, blocks);
}

QM_VPERM void decryptBlocks(const KeySchedule& ks, int Nr, const std::uint8_t* in,
                            std::uint8_t* out, std::size_t blocks)
{
    KeyGuard g;
    decryptionKeys(ks, Nr, g.keys);
    blocksInLanes<decryptLanes<1>, decryptLanes<kLanes>>(g.keys, in, out, blocks);
}

QM_VPERM void cbcEncrypt(const KeySchedule& ks, int Nr, std::uint8_t* cv, const std::uint8_t* in,
                         std::uint8_t* out, std::size_t blocks)
{
    KeyGuard g;
    encryptionKeys(ks, Nr, g.keys);
    __m128i c = loadu(cv);
    for (std::size_t i = 0; i < blocks; ++i) {
        __m128i x[1] = {_mm_xor_si128(loadu(in + 16 * i), c)};
        encryptLanes<1>(g.keys, x);
        c = x[0];
        storeu(out + 16 * i, c);
    }
    storeu(cv, c);
}

QM_VPERM void cbcDecrypt(const KeySchedule& ks, int Nr, std::uint8_t* cv, const std::uint8_t* in,
                         std::uint8_t* out, std::size_t blocks)
{
    KeyGuard g;
    decryptionKeys(ks, Nr, g.keys);
    __m128i c = loadu(cv);
    std::size_t i = 0;
    for (; i + kLanes <= blocks; i += kLanes) {
        const std::uint8_t* src = in + 16 * i;
        __m128i x[kLanes], prev[kLanes];
        prev[0] = c;
        for (int l = 0; l < kLanes; ++l) {
            x[l] = loadu(src + 16 * l);
            if (l + 1 < kLanes)
                prev[l + 1] = x[l];
        }
        c = x[kLanes - 1];
        decryptLanes<kLanes>(g.keys, x);
        // The cipher blocks were read before any output is stored: in may be out.
        for (int l = 0; l < kLanes; ++l)
            storeu(out + 16 * (i + static_cast<std::size_t>(l)), _mm_xor_si128(x[l], prev[l]));
    }
    for (; i < blocks; ++i) {
        __m128i x[1] = {loadu(in + 16 * i)};
        const __m128i block = x[0];
        decryptLanes<1>(g.keys, x);
        storeu(out + 16 * i, _mm_xor_si128(x[0], c));
        c = block;
    }
    storeu(cv, c);
}

} // namespace

const AesOps& vpermOps()
{
    static const AesOps ops{encryptBlocks, decryptBlocks, cbcEncrypt, cbcDecrypt};
    return ops;
}

} // namespace encryption::detail
