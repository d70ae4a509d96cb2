#pragma once

// The three implementations behind AesBlock.h. Nr is the number of rounds (10, 12 or 14); every
// function takes the encryption schedule and works on whole blocks, in and out possibly the
// same buffer.

#include "encryption/AesBlock.h"

namespace encryption::detail {

struct AesOps {
    void (*encryptBlocks)(const KeySchedule& ks, int Nr, const std::uint8_t* in, std::uint8_t* out,
                          std::size_t blocks);
    void (*decryptBlocks)(const KeySchedule& ks, int Nr, const std::uint8_t* in, std::uint8_t* out,
                          std::size_t blocks);
    void (*cbcEncrypt)(const KeySchedule& ks, int Nr, std::uint8_t* cv, const std::uint8_t* in,
                       std::uint8_t* out, std::size_t blocks);
    void (*cbcDecrypt)(const KeySchedule& ks, int Nr, std::uint8_t* cv, const std::uint8_t* in,
                       std::uint8_t* out, std::size_t blocks);
};

const AesOps& portableOps();
const AesOps& aesNiOps(); // only to be used when aesNiAvailable()
const AesOps& vpermOps(); // only to be used when vpermAvailable()

// The portable S-box on one word (constant time); used by the key expansion of both paths.
std::uint32_t subWord(std::uint32_t word);

} // namespace encryption::detail
