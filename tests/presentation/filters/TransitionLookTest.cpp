// Transitions made cheaper keep their look: each is compared at several moments with a copy of
// how it was drawn before, on photo-like pictures of the runner's size and smaller.

#include "FilterFixtures.h"

#include "presentation/filters/BoxBlur.h"
#include "presentation/filters/Transition.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <algorithm>
#include <map>
#include <numeric>

using namespace presentation::filters;
using namespace presentation::filters::test;

namespace {

// Gradients, hard-edged shapes and fine grain: what a blur smooths and a user would notice.
QImage photo(int w, int h, unsigned seed)
{
    QImage picture = smooth(w, h);
    {
        QPainter p(&picture);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 12; ++i) {
            p.setBrush(QColor::fromHsv(int((i * 47 + seed * 90) % 360), 200, 40 + 17 * i));
            const QRect box(w * ((i * 37 + int(seed) * 11) % 90) / 100, h * ((i * 53) % 85) / 100,
                            w / 6 + i * 3, h / 5);
            if (i % 2)
                p.drawEllipse(box);
            else
                p.drawRect(box);
        }
        p.setPen(QPen(Qt::white, 1));
        for (int x = 0; x < w; x += std::max(3, w / 40))
            p.drawLine(x, 0, x + h / 3, h / 4); // thin lines: the hardest case for a blur
    }
    const QImage grain = noise(w, h, seed);
    for (int y = 0; y < h; ++y) {
        auto* d = reinterpret_cast<QRgb*>(picture.scanLine(y));
        const auto* g = reinterpret_cast<const QRgb*>(grain.constScanLine(y));
        for (int x = 0; x < w; ++x)
            d[x] = transition::mix(d[x], g[x], 24);
    }
    return picture;
}

QImage drawn(const char* name, const QImage& input, const QImage& target, double progress)
{
    auto filter = TFilterManager::FilterByName(QString::fromLatin1(name));
    filter->SetFilterValuesAsBitmap(QStringLiteral("Input"), input);
    filter->SetFilterValuesAsBitmap(QStringLiteral("Target"), target);
    filter->SetFilterValuesAsFloat(QStringLiteral("Progress"), progress);
    return filter->GetFilterValuesAsBitmap(QStringLiteral("output"));
}

// The Blur transition as it was: the cross fade blurred at full size by a box of a fiftieth of
// the longer side at most.
QImage blurBefore(const QImage& in, const QImage& target, double progress)
{
    const double t = std::clamp(progress, 0.0, 100.0) / 100;
    const int w = transition::weight(t), n = in.width();
    const double radius = transition::hump(t) * std::max(in.width(), in.height()) / 50.0;
    QImage faded(in.size(), in.format()), out(in.size(), in.format());
    const RowRunner rows(1);
    transition::eachRow(
        in, target, radius > 0 ? faded : out, rows,
        [&](int, const QRgb* a, const QRgb* b, QRgb* d) { transition::blendRow(a, b, d, n, w); });
    if (radius > 0)
        boxBlurPlane({faded.bits(), n, in.height(), faded.bytesPerLine(), 4},
                     {nullptr, n, in.height(), 0, 4},
                     {out.bits(), n, in.height(), out.bytesPerLine(), 4}, radius, rows);
    return out;
}

// How far two pictures differ, channel by channel: the mean, the difference that only one
// channel value in a thousand exceeds, and the largest away from a border of the given width.
struct Differences {
    double mean;
    int rare;
    int innerMost;
};

Differences differences(const QImage& a, const QImage& b, int border)
{
    std::vector<int> all;
    int innerMost = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            for (int shift : {0, 8, 16, 24}) {
                const int d = std::abs(int(a.pixel(x, y) >> shift & 0xff) -
                                       int(b.pixel(x, y) >> shift & 0xff));
                all.push_back(d);
                if (x >= border && y >= border && x < a.width() - border && y < a.height() - border)
                    innerMost = std::max(innerMost, d);
            }
    const double mean = std::accumulate(all.begin(), all.end(), 0.0) / double(all.size());
    std::nth_element(all.begin(), all.begin() + qsizetype(all.size()) * 999 / 1000, all.end());
    return {mean, all[all.size() * 999 / 1000], innerMost};
}

} // namespace

TEST(TransitionLook, BlurLooksAsItDidAtEveryMoment)
{
    struct Size {
        int w, h;
        std::vector<double> moments;
    };
    // Moments from the nearly sharp ends (radius under two) to the widest blur half way.
    const Size sizes[] = {{1600, 900, {1, 4, 9, 20, 35, 50, 70, 96}},
                          {480, 270, {3, 10, 25, 50, 80}},
                          {203, 157, {20, 50}}};
    for (const Size& s : sizes) {
        const QImage input = photo(s.w, s.h, 1), target = photo(s.w, s.h, 2);
        for (double progress : s.moments) {
            SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " at " << progress);
            const QImage now = drawn("BlurTransition", input, target, progress);
            const QImage before = blurBefore(input, target, progress);
            // Within a border as wide as the widest blur the box repeated the edge pixel, and
            // the corners differ more.
            const Differences d = differences(now, before, s.w / 50);
            EXPECT_LT(d.mean, 1.0);
            EXPECT_LE(d.rare, 16);
            EXPECT_LE(d.innerMost, 24);
        }
    }
}

// The shrunk and the direct blurs, like every kernel, give the same bytes on any thread count.
TEST(TransitionLook, BlurGivesTheSameBytesOnAnyThreadCount)
{
    const QImage input = photo(480, 270, 5), target = photo(480, 270, 6);
    for (double progress : {2.0, 12.0, 25.0, 50.0}) { // from the direct window to a shrink of 4
        SCOPED_TRACE(progress);
        auto frame = [&](int threads) {
            auto filter = TFilterManager::FilterByName(QStringLiteral("BlurTransition"));
            filter->SetFilterValuesAsBitmap(QStringLiteral("Input"), input);
            filter->SetFilterValuesAsBitmap(QStringLiteral("Target"), target);
            filter->SetFilterValuesAsFloat(QStringLiteral("Progress"), progress);
            filter->setThreadCount(threads);
            return filter->GetFilterValuesAsBitmap(QStringLiteral("output"));
        };
        const QImage one = frame(1);
        for (int threads : {2, 3, 8, 64})
            EXPECT_EQ(frame(threads), one) << threads;
    }
}

// Frames come in pictures of their own: one still held is never drawn over, and a picture
// outlives the filter that drew it.
TEST(TransitionLook, AFrameStillHeldStaysAsItWasDrawn)
{
    const QImage input = photo(320, 180, 3), target = photo(320, 180, 4);
    for (const char* name : {"BlurTransition", "SwirlTransition", "FadeTransition"}) {
        SCOPED_TRACE(name);
        auto filter = TFilterManager::FilterByName(QString::fromLatin1(name));
        filter->SetFilterValuesAsBitmap(QStringLiteral("Input"), input);
        filter->SetFilterValuesAsBitmap(QStringLiteral("Target"), target);
        std::vector<QImage> held, copies;
        for (double progress : {10.0, 30.0, 50.0, 70.0, 90.0}) {
            filter->SetFilterValuesAsFloat(QStringLiteral("Progress"), progress);
            for (int dropped = 0; dropped < 3; ++dropped) // frames let go of at once
                (void)filter->GetFilterValuesAsBitmap(QStringLiteral("output"));
            held.push_back(filter->GetFilterValuesAsBitmap(QStringLiteral("output")));
            copies.push_back(held.back().copy());
        }
        filter.reset();
        for (size_t i = 0; i < held.size(); ++i) {
            EXPECT_EQ(held[i], copies[i]) << i;
            EXPECT_EQ(held[i], drawn(name, input, target, 10.0 + 20 * double(i))) << i;
        }
    }
}

// The memory of a frame let go of goes to the next one instead of fresh pages.
TEST(TransitionLook, AFrameLetGoOfLendsItsMemoryToTheNext)
{
    auto filter = TFilterManager::FilterByName(QStringLiteral("FadeTransition"));
    filter->SetFilterValuesAsBitmap(QStringLiteral("Input"), photo(64, 48, 5));
    filter->SetFilterValuesAsBitmap(QStringLiteral("Target"), photo(64, 48, 6));
    filter->SetFilterValuesAsFloat(QStringLiteral("Progress"), 40);
    QImage first = filter->GetFilterValuesAsBitmap(QStringLiteral("output"));
    const uchar* memory = first.constBits();
    const QImage kept = first.copy();
    first = QImage();
    filter->SetFilterValuesAsFloat(QStringLiteral("Progress"), 60);
    const QImage second = filter->GetFilterValuesAsBitmap(QStringLiteral("output"));
    EXPECT_EQ(second.constBits(), memory);
    EXPECT_NE(second, kept);
    EXPECT_EQ(second.format(), QImage::Format_ARGB32_Premultiplied);
}

// Pictures are made ready once for many frames; a picture set afterwards is the one drawn.
TEST(TransitionLook, APictureSetBetweenFramesIsTheOneDrawn)
{
    const QImage a = photo(60, 40, 7), b = photo(60, 40, 8), c = photo(60, 40, 9);
    const QImage small = photo(30, 20, 10).convertToFormat(QImage::Format_RGB32);
    for (const char* name : {"FadeTransition", "BlurTransition", "WaveTransition"}) {
        SCOPED_TRACE(name);
        auto filter = TFilterManager::FilterByName(QString::fromLatin1(name));
        auto frame = [&](double progress) {
            filter->SetFilterValuesAsFloat(QStringLiteral("Progress"), progress);
            return filter->GetFilterValuesAsBitmap(QStringLiteral("output"));
        };
        filter->SetFilterValuesAsBitmap(QStringLiteral("Input"), a);
        filter->SetFilterValuesAsBitmap(QStringLiteral("Target"), b);
        EXPECT_EQ(frame(100), b);
        EXPECT_EQ(frame(40), drawn(name, a, b, 40));
        filter->SetFilterValuesAsBitmap(QStringLiteral("Target"), c);
        EXPECT_EQ(frame(100), c);
        EXPECT_EQ(frame(40), drawn(name, a, c, 40));
        // A new input of another size: the target is stretched to it anew.
        filter->SetFilterValuesAsBitmap(QStringLiteral("Input"), small);
        EXPECT_EQ(frame(0), small.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        EXPECT_EQ(frame(100),
                  c.scaled(small.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
}

namespace {

// A picture from arithmetic alone (no painter, no library maths): the same bytes everywhere.
QImage pattern(int w, int h, unsigned seed)
{
    QImage picture = smooth(w, h);
    const QImage grain = noise(w, h, seed);
    for (int y = 0; y < h; ++y) {
        auto* d = reinterpret_cast<QRgb*>(picture.scanLine(y));
        const auto* g = reinterpret_cast<const QRgb*>(grain.constScanLine(y));
        for (int x = 0; x < w; ++x)
            d[x] = transition::mix(d[x], g[x], (x / 16 + y / 16) % 2 ? 96 : 16);
    }
    return picture;
}

uint64_t fingerprint(const QImage& image)
{
    uint64_t h = 1469598103934665603u;
    for (int y = 0; y < image.height(); ++y)
        for (const uchar* p = image.constScanLine(y);
             p < image.constScanLine(y) + image.width() * 4; ++p)
            h = (h ^ *p) * 1099511628211u;
    return h;
}

} // namespace

// The bending transitions sample each pixel as before, to the byte: the fingerprints are of
// pictures drawn before the sampling skipped unmoved stretches and went four channels at once.
TEST(TransitionLook, BendingTransitionsDrawTheSameBytesAsBefore)
{
    const QImage input = pattern(257, 143, 1), target = pattern(257, 143, 2);
    const std::map<std::string, std::vector<uint64_t>> before = {
        {"BandedSwirlTransition",
         {0x7fd8a9d9ad6a3d73u, 0x6f3e4c39a9640b8bu, 0xc52776a608eb2297u, 0x8c88e13075612217u}},
        {"CrumpleTransition",
         {0x850999efe141ca54u, 0x8b42a9948cac7fd5u, 0x2a5b9069768b7cf6u, 0x01737b18fefb111eu}},
        {"MagnifyTransition",
         {0x3e3a43ef864d0c28u, 0x8a4f8aa7948a35d7u, 0xf6cd4fc913596db4u, 0x26a7b3f8edfb8e56u}},
        {"RippleTransition",
         {0xbb3d6534c5d980eeu, 0x34e400aaec1a9a5cu, 0xfc8edc514c29a9bdu, 0x7c36ee334511be36u}},
        {"RotateCrumpleTransition",
         {0xb4a0d67370458aeau, 0xf05c33bae50f9d19u, 0x47a4f47ef7d394fdu, 0x35e7489899e550a7u}},
        {"SwirlTransition",
         {0x69ea3fe5adf29a20u, 0x24ca634920f7e5b6u, 0x2efb3bd10ddb4516u, 0x1ce238bb6829ce6cu}},
        {"WaveTransition",
         {0x540d4826707ebaa6u, 0xb14f9693c39767d7u, 0x80bb977edd960539u, 0x9c48f4535c186106u}},
        {"WiggleTransition",
         {0x77e2cf2ce7cf257du, 0x0e162081a23b9109u, 0x18b5a595a8605066u, 0x663ab36a42c875cdu}},
    };
    for (const char* name :
         {"BandedSwirlTransition", "CrumpleTransition", "MagnifyTransition", "RippleTransition",
          "RotateCrumpleTransition", "SwirlTransition", "WaveTransition", "WiggleTransition"}) {
        std::vector<uint64_t> now;
        for (double progress : {10.0, 35.0, 50.0, 80.0})
            now.push_back(fingerprint(drawn(name, input, target, progress)));
        EXPECT_EQ(now, before.at(name)) << name;
    }
}

namespace {

// Circle and Blood as they were drawn: a test at every pixel.
double smoothNoiseBefore(double x)
{
    const double x0 = std::floor(x), f = x - x0, s = f * f * (3 - 2 * f);
    const auto i = uint32_t(int64_t(x0));
    return transition::noiseAt(i, 7) * (1 - s) + transition::noiseAt(i + 1, 7) * s;
}

template <typename Covered>
QImage revealBefore(const QImage& in, const QImage& target, const Covered& covered)
{
    QImage out(in.size(), in.format());
    for (int y = 0; y < in.height(); ++y)
        for (int x = 0; x < in.width(); ++x)
            out.setPixel(x, y, covered(x, y) ? target.pixel(x, y) : in.pixel(x, y));
    return out;
}

QImage circleBefore(const QImage& in, const QImage& target, double progress)
{
    const double cx = (in.width() - 1) / 2.0, cy = (in.height() - 1) / 2.0;
    const double radius = std::clamp(progress, 0.0, 100.0) / 100 * (std::hypot(cx, cy) + 1);
    return revealBefore(in, target,
                        [&](int x, int y) { return std::hypot(x - cx, y - cy) < radius; });
}

QImage bloodBefore(const QImage& in, const QImage& target, double progress)
{
    const double spread = std::max(2.0, in.height() / 8.0);
    const double front = std::clamp(progress, 0.0, 100.0) / 100 * (in.height() + spread);
    return revealBefore(
        in, target, [&](int x, int y) { return y < front - spread * smoothNoiseBefore(x / 9.0); });
}

} // namespace

// Rows worked out as stretches cover exactly the pixels each pixel's own test covered.
TEST(TransitionLook, CircleAndBloodCoverThePixelsTheyDidBefore)
{
    for (const QSize size :
         {QSize(160, 90), QSize(97, 61), QSize(1, 1), QSize(2, 7), QSize(40, 1)}) {
        const QImage input = noise(size.width(), size.height(), 11);
        const QImage target = noise(size.width(), size.height(), 12);
        for (double progress : {0.0, 0.5, 1.0, 7.0, 33.0, 50.0, 64.5, 90.0, 99.5, 100.0}) {
            SCOPED_TRACE(testing::Message()
                         << size.width() << "x" << size.height() << " at " << progress);
            EXPECT_EQ(drawn("CircleTransition", input, target, progress),
                      circleBefore(input, target, progress));
            EXPECT_EQ(drawn("BloodTransition", input, target, progress),
                      bloodBefore(input, target, progress));
        }
    }
}

// The direct window shares the box blur's row-by-row pass now: every frame keeps the bytes it
// had with a pass of its own (hashes taken before the change).
TEST(TransitionLook, BlurKeepsItsBytesThroughTheSharedPass)
{
    auto hash = [](const QImage& image) {
        uint64_t h = 1469598103934665603u;
        for (int y = 0; y < image.height(); ++y)
            for (qsizetype i = 0; i < qsizetype(image.width()) * 4; ++i)
                h = (h ^ image.constScanLine(y)[i]) * 1099511628211u;
        return h;
    };
    struct Frame {
        int w, h;
        double progress;
        uint64_t hash;
    };
    // The direct window at full size and on the shrunk picture; the last, too thin to shrink,
    // takes the box blur itself.
    const Frame frames[] = {
        {203, 157, 2, 12527170864492007800u},  {203, 157, 12, 3141540929084398060u},
        {480, 270, 3, 9225554789360614767u},   {480, 270, 25, 15841617661908075587u},
        {480, 270, 50, 15336458595761122515u}, {33, 1, 20, 7256950426240174308u},
        {400, 12, 50, 9534440437661488706u}};
    for (const Frame& f : frames) {
        SCOPED_TRACE(testing::Message() << f.w << "x" << f.h << " at " << f.progress);
        const QImage frame =
            drawn("BlurTransition", noise(f.w, f.h, 7), smooth(f.w, f.h), f.progress);
        EXPECT_EQ(hash(frame), f.hash);
    }
}
