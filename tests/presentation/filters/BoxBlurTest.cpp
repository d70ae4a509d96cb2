#include "presentation/filters/BoxBlur.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

using namespace presentation::filters;

namespace {

// Random bytes with a padded line, as QImage lines may be.
struct Bytes {
    int width, height, channels;
    qsizetype bytesPerLine;
    std::vector<uint8_t> data;
    Bytes(int w, int h, int c, unsigned seed, int padding = 0)
        : width(w), height(h), channels(c), bytesPerLine(qsizetype(w) * c + padding),
          data(size_t(bytesPerLine) * size_t(h))
    {
        std::mt19937 random(seed);
        for (auto& b : data)
            b = uint8_t(random() >> 24);
    }
    Plane plane() { return {data.data(), width, height, bytesPerLine, channels}; }
    std::vector<uint8_t> pixels() const
    {
        std::vector<uint8_t> out;
        for (int y = 0; y < height; ++y) {
            const auto* line = data.data() + size_t(y) * size_t(bytesPerLine);
            out.insert(out.end(), line, line + size_t(width) * size_t(channels));
        }
        return out;
    }
};

struct Shape {
    int width, height, channels;
};

const std::vector<double> kRadii = {0, 0.01, 0.5, 1, 1.5, 2, 3, 5, 7.3, 10, 12, 13.5};

const std::vector<Shape> kShapes = {{1, 1, 4},   {1, 1, 1},  {1, 37, 4}, {53, 1, 4},
                                    {29, 1, 1},  {1, 29, 1}, {21, 9, 4}, {67, 41, 4},
                                    {67, 41, 1}, {3, 70, 4}, {250, 3, 1}};

} // namespace

// The direct window sums give the running sums' bytes: every radius the blur is asked for,
// pictures narrower and shorter than the window, 4-channel and grey planes, 1 and many threads.
TEST(BoxBlur, DirectWindowsGiveTheRunningSumsBytes)
{
    for (const Shape& s : kShapes)
        for (double radius : kRadii)
            for (int threads : {1, 3, 8}) {
                SCOPED_TRACE(testing::Message()
                             << s.width << "x" << s.height << "x" << s.channels << " radius "
                             << radius << ", " << threads << " threads");
                Bytes in(s.width, s.height, s.channels, unsigned(s.width * 131 + s.height), 3);
                Bytes want(s.width, s.height, s.channels, 1, 3), got = want;
                const Plane none{nullptr, s.width, s.height, 0, s.channels};
                const RowRunner rows(threads);
                runningBoxBlurPlane(in.plane(), none, want.plane(), radius, RowRunner(1));
                boxBlurPlane(in.plane(), none, got.plane(), radius, rows);
                ASSERT_EQ(got.pixels(), want.pixels());
            }
}

// Extreme bytes: all 0 and all 255 regions side by side reach the largest sums.
TEST(BoxBlur, DirectWindowsKeepBlackAndWhiteExact)
{
    Bytes in(40, 30, 4, 0);
    for (size_t i = 0; i < in.data.size(); ++i)
        in.data[i] = (i / 7) % 3 ? 255 : 0;
    for (double radius : kRadii) {
        SCOPED_TRACE(radius);
        Bytes want(40, 30, 4, 1), got = want;
        const Plane none{nullptr, 40, 30, 0, 4};
        runningBoxBlurPlane(in.plane(), none, want.plane(), radius, RowRunner(1));
        boxBlurPlane(in.plane(), none, got.plane(), radius, RowRunner(4));
        ASSERT_EQ(got.pixels(), want.pixels());
    }
}

// A picture of 24 megapixels' shape in miniature: long rows cross the vector width many times
// and the thread bands meet inside the window.
TEST(BoxBlur, WideRowsOverManyBandsGiveTheSameBytes)
{
    Bytes in(1003, 211, 4, 77, 4);
    for (double radius : {1.0, 5.0, 7.3}) {
        SCOPED_TRACE(radius);
        Bytes want(1003, 211, 4, 1, 4), got = want;
        const Plane none{nullptr, 1003, 211, 0, 4};
        runningBoxBlurPlane(in.plane(), none, want.plane(), radius, RowRunner(1));
        boxBlurPlane(in.plane(), none, got.plane(), radius, RowRunner(6));
        ASSERT_EQ(got.pixels(), want.pixels());
    }
}
