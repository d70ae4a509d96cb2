/*
 * Expands AES keys and runs the block and mode entry points by passing whole blocks to one of
 * three backends through a table of function pointers. ExpandKey has to fill the schedule first,
 * and later calls need the same Nk, because the round count is derived from it again each time.
 * ECB and CBC go straight to the backend, while OFB and CTR are built here from single forward
 * encryptions of cv. The shared state is the forced backend choice, looked up at each dispatch;
 * all backends take the same schedule, so switching between calls needs no new expansion.
 */
#include "encryption/AesBlock.h"

#include "encryption/AesBackends.h"
#include "encryption/CipherError.h"
#include "platform/os/RandomSource.h"

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string.h>

namespace encryption {

namespace {

// Lies outside the AesBackend values (0 to 2), so one atomic int can hold either a choice or its
// absence.
constexpr int kAutomatic = -1;
std::atomic<int> forcedBackend{kAutomatic};

const detail::AesOps& ops()
{
    switch (activeAesBackend()) {
    case AesBackend::AesNi:
        return detail::aesNiOps();
    case AesBackend::Vperm:
        return detail::vpermOps();
    case AesBackend::Portable:
        break;
    }
    return detail::portableOps();
}

int roundsFor(int Nk)
{
    if (Nk != 4 && Nk != 6 && Nk != 8)
        throw std::invalid_argument("AES key must have 4, 6 or 8 words");
    // 4, 6 and 8 words give 10, 12 and 14 rounds.
    return Nk + 6;
}

std::uint32_t loadWord(const std::uint8_t* p)
{
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

// Keystream modes: out = E(cv) XOR in, with cv stepping on as the mode says.
void keystreamBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                     const KeySchedule& schedule, int Nr, TAESType mode, std::uint8_t* cv)
{
    // Fetched once, so a backend forced meanwhile takes effect from the next call, not in the
    // middle of this run.
    const detail::AesOps& aes = ops();
    for (std::size_t i = 0; i < blocks; ++i) {
        std::uint8_t k[16];
        // cv is encrypted before it steps, so on return it holds the next unused counter (CTR) or
        // the last keystream block (OFB), and a later call continues the stream.
        aes.encryptBlocks(schedule, Nr, cv, k, 1);
        if (mode == TAESType::atOFB)
            std::memcpy(cv, k, 16);
        else
            IncrementCounter(cv);
        for (int j = 0; j < 16; ++j)
            out[16 * i + j] = k[j] ^ in[16 * i + j];
    }
}

} // namespace

int ExpandKey(const std::uint8_t* key, KeySchedule& schedule, int Nk)
{
    // Runs before the schedule is touched, so a bad Nk throws and leaves it as it was.
    const int Nr = roundsFor(Nk);
    std::memset(schedule.bytes, 0, sizeof schedule.bytes);
    std::memcpy(schedule.bytes, key, 4 * static_cast<std::size_t>(Nk));
    std::uint8_t rcon = 1;
    // One word per pass up to 4 * (Nr + 1): 44 words for Nk = 4, and 60 for Nk = 8, which exactly
    // fills the 240 bytes.
    for (int i = Nk; i < 4 * (Nr + 1); ++i) {
        std::uint32_t temp = loadWord(schedule.bytes + 4 * (i - 1));
        if (i % Nk == 0) {
            // Words are loaded little-endian, so rotating right by 8 turns bytes a0 a1 a2 a3 into
            // a1 a2 a3 a0, and rcon lands on the first byte.
            temp = detail::subWord((temp >> 8) | (temp << 24)) ^ rcon; // RotWord, then Rcon
            // Doubling in GF(2^8): 0x40 becomes 0x80, then 0x80 overflows and is reduced to 0x1b.
            rcon = static_cast<std::uint8_t>((rcon << 1) ^ ((rcon >> 7) * 0x1b));
        } else if (Nk > 6 && i % Nk == 4) {
            temp = detail::subWord(temp);
        }
        const std::uint32_t word = loadWord(schedule.bytes + 4 * (i - Nk)) ^ temp;
        std::memcpy(schedule.bytes + 4 * i, &word, 4);
    }
    return 0;
}

int EncryptBlock(const std::uint8_t* in, std::uint8_t* out, const KeySchedule& schedule, int Nk)
{
    ops().encryptBlocks(schedule, roundsFor(Nk), in, out, 1);
    return 0;
}

int DecryptBlock(const std::uint8_t* in, std::uint8_t* out, const KeySchedule& schedule, int Nk)
{
    ops().decryptBlocks(schedule, roundsFor(Nk), in, out, 1);
    return 0;
}

void EncryptBlockInMode(const std::uint8_t* in, std::uint8_t* out, const KeySchedule& schedule,
                        int Nk, TAESType mode, std::uint8_t* cv)
{
    EncryptBlocksInMode(in, out, 1, schedule, Nk, mode, cv);
}

void DecryptBlockInMode(const std::uint8_t* in, std::uint8_t* out, const KeySchedule& schedule,
                        int Nk, TAESType mode, std::uint8_t* cv)
{
    DecryptBlocksInMode(in, out, 1, schedule, Nk, mode, cv);
}

void EncryptBlocksInMode(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                         const KeySchedule& schedule, int Nk, TAESType mode, std::uint8_t* cv)
{
    const int Nr = roundsFor(Nk);
    switch (mode) {
    case TAESType::atECB:
        ops().encryptBlocks(schedule, Nr, in, out, blocks);
        break;
    case TAESType::atCBC:
        ops().cbcEncrypt(schedule, Nr, cv, in, out, blocks);
        break;
    case TAESType::atOFB:
    case TAESType::atCTR:
        keystreamBlocks(in, out, blocks, schedule, Nr, mode, cv);
        break;
    }
}

void DecryptBlocksInMode(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                         const KeySchedule& schedule, int Nk, TAESType mode, std::uint8_t* cv)
{
    const int Nr = roundsFor(Nk);
    switch (mode) {
    case TAESType::atECB:
        ops().decryptBlocks(schedule, Nr, in, out, blocks);
        break;
    case TAESType::atCBC:
        ops().cbcDecrypt(schedule, Nr, cv, in, out, blocks);
        break;
    case TAESType::atOFB:
    case TAESType::atCTR:
        keystreamBlocks(in, out, blocks, schedule, Nr, mode, cv);
        break;
    }
}

void IncrementCounter(std::uint8_t* cv)
{
    for (int i = 15; i >= 0; --i) {
        // A nonzero result means no carry is left: an ending of 01 ff becomes 02 00 and stops
        // there.
        if (++cv[i] != 0)
            return;
    }
}

int PadBlock(std::uint8_t* block, int r)
{
    if (r < 0 || r > 15)
        throw std::invalid_argument("a padded block holds 0 to 15 data bytes");
    // r = 13 appends three bytes of 3; r = 0 fills the block with sixteen bytes of 16.
    std::memset(block + r, 16 - r, static_cast<std::size_t>(16 - r));
    return 0;
}

int RandomBytes(std::size_t count, std::uint8_t* buffer)
{
    return platform::os::randomBytes(buffer, count) ? 0 : CipherCode::RandomFailed;
}

void secureWipe(void* data, std::size_t size)
{
    ::explicit_bzero(data, size);
}

bool vpermAvailable()
{
    static const bool available = __builtin_cpu_supports("ssse3");
    return available;
}

bool aesNiAvailable()
{
    // Both features are required because the AES-NI functions are compiled for both.
    static const bool available = __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse4.1");
    return available;
}

bool aesBackendAvailable(AesBackend backend)
{
    switch (backend) {
    case AesBackend::AesNi:
        return aesNiAvailable();
    case AesBackend::Vperm:
        return vpermAvailable();
    case AesBackend::Portable:
        break;
    }
    return true;
}

AesBackend activeAesBackend()
{
    // Relaxed order is enough, as the value stands alone and publishes no other data.
    const int forced = forcedBackend.load(std::memory_order_relaxed);
    if (forced != kAutomatic)
        return static_cast<AesBackend>(forced);
    return aesNiAvailable()   ? AesBackend::AesNi
           : vpermAvailable() ? AesBackend::Vperm
                              : AesBackend::Portable;
}

bool forceAesBackend(AesBackend backend)
{
    // Checked here because activeAesBackend returns a forced value without testing the processor
    // again.
    if (!aesBackendAvailable(backend))
        return false;
    forcedBackend.store(static_cast<int>(backend), std::memory_order_relaxed);
    return true;
}

void clearForcedAesBackend()
{
    forcedBackend.store(kAutomatic, std::memory_order_relaxed);
}

} // namespace encryption
