#pragma once

// AES (FIPS-197) key expansion and block functions, the ECB, CBC, OFB and CTR steps, PKCS#7
// padding of a last block and the random source for IVs. Three implementations sit behind the
// same functions, chosen at run time: AES-NI when the processor has it, else byte shuffles
// (SSSE3) when it has those, else a portable one. The last two run in constant time (no memory
// access indexed by key or data). All give the same bytes.

#include <cstddef>
#include <cstdint>

namespace encryption {

constexpr int kAesBlockSize = 16;

// Room for the longest schedule (AES-256, 60 words). Round key r is bytes 16r..16r+15: word c
// is bytes 4c..4c+3 of it, so a round key XORs straight onto a block.
struct KeySchedule {
    alignas(16) std::uint8_t bytes[240];
};

enum class TAESType : std::uint8_t { atECB = 0, atCBC = 1, atOFB = 2, atCTR = 3 };

// Standard key expansion; Nk is 4, 6 or 8 (key of 16, 24 or 32 bytes). The schedule is zeroed
// first. Returns 0.
int ExpandKey(const std::uint8_t* key, KeySchedule& schedule, int Nk);
// One block with the schedule of an Nk-word key. in and out may be the same. Return 0.
int EncryptBlock(const std::uint8_t* in, std::uint8_t* out, const KeySchedule& schedule, int Nk);
int DecryptBlock(const std::uint8_t* in, std::uint8_t* out, const KeySchedule& schedule, int Nk);

// One block in a chaining mode; cv (16 bytes) is the chaining value, read and updated except
// in ECB. OFB and CTR decrypt with the forward cipher. The input is never changed.
void EncryptBlockInMode(const std::uint8_t* in, std::uint8_t* out, const KeySchedule& schedule,
                        int Nk, TAESType mode, std::uint8_t* cv);
void DecryptBlockInMode(const std::uint8_t* in, std::uint8_t* out, const KeySchedule& schedule,
                        int Nk, TAESType mode, std::uint8_t* cv);

// The same as `blocks` calls of the one-block step, in order; in and out may be the same
// buffer. CBC decryption works on several blocks at once.
void EncryptBlocksInMode(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                         const KeySchedule& schedule, int Nk, TAESType mode, std::uint8_t* cv);
void DecryptBlocksInMode(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                         const KeySchedule& schedule, int Nk, TAESType mode, std::uint8_t* cv);

// Adds one big-endian to the 16-byte counter, wrapping from all 255 to all 0.
void IncrementCounter(std::uint8_t* cv);

// PKCS#7 on one block holding r data bytes (0 to 15): bytes r..15 become 16 - r. Returns 0.
int PadBlock(std::uint8_t* block, int r);

// count bytes from the kernel's random source (getrandom(2)); 0, or -12 when it fails.
int RandomBytes(std::size_t count, std::uint8_t* buffer);

// Overwrites memory in a way the compiler cannot drop.
void secureWipe(void* data, std::size_t size);

enum class AesBackend { Portable, Vperm, AesNi };
bool aesNiAvailable();
bool vpermAvailable(); // SSSE3 byte shuffles
bool aesBackendAvailable(AesBackend backend);
AesBackend activeAesBackend();
// Chooses the implementation for this process (tests and benches compare them). Returns false,
// and changes nothing, when the processor lacks what the implementation needs.
bool forceAesBackend(AesBackend backend);
// Back to the automatic choice: AES-NI, else byte shuffles, else portable.
void clearForcedAesBackend();

} // namespace encryption
