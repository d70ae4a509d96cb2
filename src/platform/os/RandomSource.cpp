/*
 * Fills a buffer from the kernel's random source, repeating the read until count bytes have
 * arrived.
 */
#include "platform/os/RandomSource.h"

#include <cerrno>
#include <sys/random.h>

namespace platform::os {

bool randomBytes(void* buffer, std::size_t count)
{
    return randomBytes(buffer, count, [](void* b, std::size_t n) { return ::getrandom(b, n, 0); });
}

bool randomBytes(void* buffer, std::size_t count, const RandomRead& read)
{
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t got = 0;
    while (got < count) {
        // When 16 bytes are wanted and 10 come, the next read asks for 6 at out + 10.
        const ssize_t n = read(out + got, count - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace platform::os
