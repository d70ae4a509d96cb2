#include "FilterFixtures.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/mman.h>
#include <sys/resource.h>

using namespace presentation::filters;
using namespace presentation::filters::test;

namespace {

// Memory that reads as zeros and costs nothing until written.
struct Untouched {
    size_t size;
    void* bits;
    explicit Untouched(size_t bytes)
        : size(bytes),
          bits(mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0))
    {
    }
    ~Untouched() { munmap(bits, size); }
};

} // namespace

TEST(FilterMemory, APictureTooLargeToFilterIsRefusedClearly)
{
    const int w = 20000, h = 20000; // 1.6 GB of pixels
    Untouched memory(size_t(w) * h * 4);
    ASSERT_NE(memory.bits, MAP_FAILED);
    const QImage huge(static_cast<const uchar*>(memory.bits), w, h,
                      QImage::Format_ARGB32_Premultiplied);
    for (const auto& c : editorCases()) {
        SCOPED_TRACE(c.name);
        try {
            (void)apply(c.name, huge, c.settings);
            ADD_FAILURE() << "filtered";
        } catch (const FilterError& e) {
            EXPECT_TRUE(e.message().contains("too large")) << e.what();
            EXPECT_TRUE(e.message().contains("20000 x 20000")) << e.what();
        }
    }
}

#if !defined(__SANITIZE_ADDRESS__)
// Address-space limits cannot be used under AddressSanitizer, which reserves terabytes.
namespace {

qint64 addressSpaceInUse()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readAll().split(' ').value(0).toLongLong() * 4096;
}

// In a child process: a picture that fits but whose filtering cannot get memory; room is the
// address space left beyond what the process holds.
void filterWithoutMemory(const char* name, const std::vector<Setting>& settings, int roomMB)
{
    const QImage picture = noise(3000, 2000, 51); // 24 MB
    const QImage before = picture.copy();
    const qint64 used = addressSpaceInUse();
    if (used <= 0)
        std::exit(3);
    const rlim_t limit = rlim_t(used + qint64(roomMB) * 1024 * 1024);
    const rlimit cap{limit, limit};
    if (setrlimit(RLIMIT_AS, &cap) != 0)
        std::exit(4);
    try {
        (void)apply(name, picture, settings, 1);
        std::exit(5);
    } catch (const FilterError& e) {
        if (!e.message().contains("Not enough memory"))
            std::exit(6);
    }
    std::exit(picture == before ? 0 : 7);
}

} // namespace

TEST(FilterMemoryDeathTest, RunningOutOfMemoryIsAClearErrorAndTheInputStays)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The blur needs only its output picture: room for less than that.
    EXPECT_EXIT(filterWithoutMemory("BoxBlur", {{"BlurAmount", 3}}, 10),
                ::testing::ExitedWithCode(0), "");
    // The sketch needs two or three pictures: room for one.
    EXPECT_EXIT(filterWithoutMemory("PencilStroke", {{"brushSize", 3}}, 30),
                ::testing::ExitedWithCode(0), "");
}
#endif
