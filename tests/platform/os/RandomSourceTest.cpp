// platform::os::randomBytes: short reads are continued, interruptions retried, failures seen.

#include "platform/os/RandomSource.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

using platform::os::randomBytes;

namespace {

TEST(RandomSource, GathersShortReadsAndRetriesInterruptions)
{
    int call = 0;
    unsigned char next = 0;
    std::vector<std::size_t> asked;
    // The bytes count upwards across calls, so a gap, a repeat or a misplaced piece shows in the
    // output.
    auto read = [&](void* buffer, std::size_t count) -> ssize_t {
        asked.push_back(count);
        if (++call == 2) {
            errno = EINTR;
            return -1;
        }
        const std::size_t n = std::min<std::size_t>(count, 5); // a source that gives 5 at a time
        for (std::size_t i = 0; i < n; ++i)
            static_cast<unsigned char*>(buffer)[i] = next++;
        return static_cast<ssize_t>(n);
    };
    unsigned char out[16] = {};
    ASSERT_TRUE(randomBytes(out, sizeof out, read));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(out[i], i);
    // The first call gives 5 of 16. The second is interrupted, so 11 is asked twice; then 5 more
    // leave 6, and another 5 leave 1.
    EXPECT_EQ(asked, (std::vector<std::size_t>{16, 11, 11, 6, 1})); // each asks what is missing
}

TEST(RandomSource, ErrorsAndEmptyReadsFail)
{
    unsigned char out[16];
    // Unlike EINTR, this error must end the call instead of being retried.
    EXPECT_FALSE(randomBytes(out, sizeof out, [](void*, std::size_t) -> ssize_t {
        errno = ENOSYS;
        return -1;
    }));
    // A source that keeps returning 0 would never fill the buffer, so an empty read has to count
    // as failure or the loop would not end.
    EXPECT_FALSE(randomBytes(out, sizeof out, [](void*, std::size_t) -> ssize_t { return 0; }));
}

TEST(RandomSource, KernelSourceGivesFreshBytes)
{
    unsigned char a[32] = {}, b[32] = {};
    ASSERT_TRUE(randomBytes(a, sizeof a));
    ASSERT_TRUE(randomBytes(b, sizeof b));
    // Two equal draws of 32 random bytes have a chance of 1 in 2^256, so equality means that the
    // buffers were not filled afresh.
    EXPECT_NE(std::memcmp(a, b, sizeof a), 0);
}

} // namespace
