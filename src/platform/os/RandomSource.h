#pragma once

// The kernel's random source (getrandom(2)), for keys, IVs and unguessable names.

#include <cstddef>
#include <functional>
#include <sys/types.h>

namespace platform::os {

// Fills buffer with count random bytes; false when the source fails. Blocks only until the
// kernel's pool is first initialised, early at boot.
[[nodiscard]] bool randomBytes(void* buffer, std::size_t count);

// One read with getrandom(2)'s contract: bytes delivered (possibly fewer than asked), or -1
// with errno set.
using RandomRead = std::function<ssize_t(void* buffer, std::size_t count)>;

// randomBytes over a given read: short reads are continued and EINTR retried; an error or a
// read of no bytes fails. Lets tests play a source that delivers in pieces.
[[nodiscard]] bool randomBytes(void* buffer, std::size_t count, const RandomRead& read);

} // namespace platform::os
