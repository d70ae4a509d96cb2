/*
 * Supplies the filter tests with repeatable pictures, one call that runs a filter from creation to
 * output, and measures of how far two pictures differ. The pictures come from integer arithmetic
 * alone, so a failure can be reproduced. The two difference functions share one walk over all
 * channels and differ only in what they gather from it.
 */
#include "FilterFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace presentation::filters::test {

QImage constant(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // Filling with a QRgb stores the value as it is, so a translucent colour must already be
    // premultiplied; opaque ones need no care.
    image.fill(colour);
    return image;
}

QImage noise(int w, int h, unsigned seed)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // Different seeds give different starting states, since multiplying by an odd number is
    // reversible modulo 2^32. The three shift steps below would stay at zero for ever from a state
    // of zero.
    quint32 state = 2463534242u ^ (seed * 2654435761u);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            image.setPixel(x, y, 0xff000000u | (state & 0xffffffu));
        }
    return image;
}

QImage smooth(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y,
                           qRgb(x * 255 / std::max(1, w - 1), y * 255 / std::max(1, h - 1),
                                (x + y) * 255 / std::max(1, w + h - 2)));
    return image;
}

// Makes a new filter for each call, so no setting leaks from one call to the next. The output is
// asked for last, once settings, input and thread count are in place. A FilterError is not caught
// here, as tests expect to see it.
QImage apply(const char* name, const QImage& picture, const std::vector<Setting>& settings,
             int threads)
{
    auto filter = TFilterManager::FilterByName(QString::fromLatin1(name));
    if (!filter)
        throw std::logic_error(std::string("no filter ") + name);
    for (const Setting& s : settings)
        filter->SetFilterValuesAsFloat(QString::fromLatin1(s.first), s.second);
    filter->SetFilterValuesAsBitmap(QStringLiteral("Input"), picture);
    filter->setThreadCount(threads);
    return filter->GetFilterValuesAsBitmap(QStringLiteral("output"));
}

namespace {
template <typename Visit> void eachChannel(const QImage& a, const QImage& b, Visit visit)
{
    EXPECT_EQ(a.size(), b.size());
    // Both pictures are brought to one format first, so that the same shift picks the same channel
    // in each.
    const QImage pa = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage pb = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < pa.height(); ++y)
        for (int x = 0; x < pa.width(); ++x) {
            const QRgb p = pa.pixel(x, y), q = pb.pixel(x, y);
            for (int shift : {0, 8, 16, 24})
                visit(std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff)));
        }
}
} // namespace

double meanDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    qint64 count = 0;
    eachChannel(a, b, [&](int d) {
        sum += d;
        ++count;
    });
    // The count is four per pixel, alpha included: a single pixel off by 8 in one channel gives 8
    // / 4 = 2. Empty pictures give 0 instead of a division by zero.
    return count ? sum / count : 0;
}

int maxDifference(const QImage& a, const QImage& b)
{
    int most = 0;
    eachChannel(a, b, [&](int d) { most = std::max(most, d); });
    return most;
}

const std::vector<EditorCase>& editorCases()
{
    // Built once, on the first call, and then shared by reference. The values lie inside their
    // parameters' ranges and differ from the defaults.
    static const std::vector<EditorCase> cases{
        {"Contrast", {{"Brightness", 0.2}, {"Contrast", 1.5}}},
        {"HueAdjust", {{"Hue", 0.4}}},
        {"BoxBlur", {{"BlurAmount", 3.3}}},
        {"Sharpen", {{"Amount", 1.5}}},
        {"Wave", {{"Phase", 0.25}, {"WaveSize", 40}}},
        {"Ripple", {{"Amplitude", 0.8}}},
        {"Magnify", {{"Magnification", 2.5}}},
        {"Swirl", {{"SpiralStrength", 30}}},
        {"Bands", {{"BandDensity", 7}}},
        {"EmBoss", {{"Amount", 0.7}}},
        {"PencilStroke", {{"brushSize", 4}}},
        {"PaperSketch", {{"brushSize", 2.5}}},
        {"Toon", {{"Levels", 4}}},
        {"Invert", {}},
    };
    return cases;
}

} // namespace presentation::filters::test
