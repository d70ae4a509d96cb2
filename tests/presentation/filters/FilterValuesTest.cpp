/*
 * Exercises the calls that set a filter's values and fetch its picture, with good and bad
 * arguments. Numbers out of range are clamped, while NaN, wrong names, wrong kinds and empty
 * pictures must raise a FilterError. There is no reading back of a stored number here: the tests
 * draw a picture and compare it with one drawn by a fresh filter through apply. The last test
 * makes sure that the caller's picture is left alone.
 */
#include "FilterFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace presentation::filters;
using namespace presentation::filters::test;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

QImage deepCopy(const QImage& image)
{
    // Plain assignment would share the pixels, and a filter writing into them would then change
    // the reference too. copy() gives the reference memory of its own.
    return image.copy();
}

} // namespace

TEST(FilterValues, NumbersOutsideTheRangeAreClampedToItsEnds)
{
    struct Case {
        const char* filter;
        const char* parameter;
        double outside, end;
    };
    // Infinity counts as a number beyond the range and is clamped like any other, unlike NaN,
    // which has a test of its own below.
    const Case cases[] = {
        {"Contrast", "Brightness", 5, 1},
        {"Contrast", "Brightness", -kInf, -1},
        {"Contrast", "Contrast", 3, 2},
        {"HueAdjust", "Hue", -1.5, -1},
        {"BoxBlur", "BlurAmount", 0, 0.01},
        {"BoxBlur", "BlurAmount", 1e9, 10},
        {"Sharpen", "Amount", -1, 0},
        {"Wave", "WaveSize", 1, 32},
        {"Ripple", "Amplitude", kInf, 1},
        {"Magnify", "Magnification", 0, 1},
        {"Swirl", "SpiralStrength", -100, -70},
        {"Bands", "BandDensity", 200, 150},
        {"EmBoss", "Amount", 2, 1},
        {"PencilStroke", "brushSize", 40, 19},
        {"PaperSketch", "brushSize", 0.1, 0.6},
        {"Toon", "Levels", 1, 3},
    };
    const QImage picture = noise(23, 17, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + " " + c.parameter + " " + std::to_string(c.outside));
        // The clamp is seen through the result: a BlurAmount of 1e9 must draw the same picture as
        // 10, the upper end.
        const QImage clamped = apply(c.filter, picture, {{c.parameter, c.outside}});
        const QImage atEnd = apply(c.filter, picture, {{c.parameter, c.end}});
        EXPECT_EQ(clamped, atEnd);
    }
}

TEST(FilterValues, NaNIsRefusedAndTheOldValueStays)
{
    auto filter = TFilterManager::FilterByName("Contrast");
    filter->SetFilterValuesAsFloat("Brightness", 0.25);
    try {
        filter->SetFilterValuesAsFloat("Brightness", kNaN);
        FAIL() << "NaN accepted";
    } catch (const FilterError& e) {
        EXPECT_TRUE(e.message().contains("Brightness")) << e.what();
        EXPECT_TRUE(e.message().contains("not a number")) << e.what();
    }
    // The same filter object goes on to draw after the refused call. Matching a fresh filter set
    // to 0.25 shows that the earlier value is still in force.
    const QImage picture = noise(9, 7, 2);
    filter->SetFilterValuesAsBitmap("Input", picture);
    EXPECT_EQ(filter->GetFilterValuesAsBitmap("output"),
              apply("Contrast", picture, {{"Brightness", 0.25}}));
}

TEST(FilterValues, WrongNamesAndKindsAreClearErrors)
{
    auto swirl = TFilterManager::FilterByName("Swirl");
    const QImage picture = noise(5, 5, 3);
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* mention;
    };
    // All cases share one filter, and their order matters: the last needs a filter without an
    // input, which holds because no call before it may succeed in setting one.
    const Case cases[] = {
        {"unknown number", [&] { swirl->SetFilterValuesAsFloat("Strength", 1); }, "Strength"},
        {"point as number", [&] { swirl->SetFilterValuesAsFloat("Center", 1); }, "Center"},
        {"picture as number", [&] { swirl->SetFilterValuesAsFloat("Input", 1); }, "Input"},
        {"number as picture", [&] { swirl->SetFilterValuesAsBitmap("SpiralStrength", picture); },
         "SpiralStrength"},
        {"no target on an effect", [&] { swirl->SetFilterValuesAsBitmap("Target", picture); },
         "Target"},
        {"other output name", [&] { (void)swirl->GetFilterValuesAsBitmap("result"); }, "result"},
        {"no input yet", [&] { (void)swirl->GetFilterValuesAsBitmap("output"); }, "input"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.call();
            // Unlike FAIL, this records the failure and lets the remaining cases run.
            ADD_FAILURE() << "no error";
        } catch (const FilterError& e) {
            // The search is case-sensitive, so the message must hold the name as the caller wrote
            // it, and for the last case "input" in small letters.
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.mention))) << e.what();
        }
    }
}

TEST(FilterValues, ParameterAndPictureNamesMatchInAnyCase)
{
    const QImage picture = noise(11, 8, 4);
    auto filter = TFilterManager::FilterByName("contrast");
    filter->SetFilterValuesAsFloat("BRIGHTNESS", -0.3);
    filter->SetFilterValuesAsBitmap("input", picture);
    EXPECT_EQ(filter->GetFilterValuesAsBitmap("OUTPUT"),
              apply("Contrast", picture, {{"Brightness", -0.3}}));
}

TEST(FilterValues, EmptyPictureIsAClearErrorAndOnePixelWorks)
{
    for (const auto& c : editorCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(apply(c.name, QImage(), c.settings), FilterError);
        // Qt makes a null image when either side is zero, so this must be refused just like the
        // default-made one above.
        EXPECT_THROW(apply(c.name, QImage(0, 5, QImage::Format_ARGB32), c.settings), FilterError);
        const QImage one = constant(1, 1, qRgb(90, 120, 200));
        const QImage out = apply(c.name, one, c.settings);
        // Only the size is checked, as each filter may give the single pixel another colour.
        EXPECT_EQ(out.size(), QSize(1, 1));
    }
}

TEST(FilterValues, InputIsNeverChangedWhateverItsFormat)
{
    QImage straight = noise(31, 19, 7).convertToFormat(QImage::Format_ARGB32);
    for (int x = 0; x < straight.width(); ++x)
        straight.setPixel(x, 3, qRgba(200, 100, 50, x * 8)); // some translucent pixels
    for (const QImage& picture :
         {noise(31, 19, 7), straight, noise(31, 19, 8).convertToFormat(QImage::Format_RGB32)}) {
        for (const auto& c : editorCases()) {
            SCOPED_TRACE(c.name);
            const QImage before = deepCopy(picture);
            // constBits() does not detach, so the same address afterwards shows that the picture
            // still uses the same memory, besides holding equal pixels.
            const uchar* bits = picture.constBits();
            const QImage out = apply(c.name, picture, c.settings);
            EXPECT_EQ(picture, before);
            EXPECT_EQ(picture.constBits(), bits);
            EXPECT_EQ(picture.format(), before.format());
            // The output must have its own memory even when the input is already in the output's
            // format.
            EXPECT_NE(out.constBits(), bits);
            EXPECT_EQ(out.format(), QImage::Format_ARGB32_Premultiplied);
            EXPECT_EQ(out.size(), picture.size());
        }
    }
}
