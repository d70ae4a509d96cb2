/*
 * Checks the editor's table of adjustments and the calculations and picture operations that go
 * with it. Each table row ties a letter code to a filter known to TFilterManager and to one of its
 * parameters, or to no filter. The slider tests run the table's limits through both conversions,
 * and the picture tests use small images built in place, where the expected pixels can be worked
 * out by hand.
 */
#include "presentation/editor/Adjustments.h"
#include "presentation/filters/FilterManager.h"

#include <QString>
#include <gtest/gtest.h>

using namespace presentation::editor;
using presentation::filters::TFilterManager;

TEST(Adjustments, SixteenCodesNameTheirFiltersParameters)
{
    struct Expect {
        char code;
        const char* parameter; // name at the code's position
    };
    // Rows stand in the order of adjustments(), since the loop compares them by index. A null
    // parameter marks a code that must have no filter.
    const Expect expect[] = {
        {'B', "Brightness"},     {'C', "Contrast"},    {'H', "Hue"},       {'L', "BlurAmount"},
        {'S', "Amount"},         {'W', "WaveSize"},    {'I', "Amplitude"}, {'M', "Magnification"},
        {'A', "SpiralStrength"}, {'N', "BandDensity"}, {'E', "Amount"},    {'P', "brushSize"},
        {'D', "brushSize"},      {'T', "Levels"},      {'O', nullptr},     {'R', nullptr}};
    // Fatal on purpose: the loop indexes both lists with the same counter.
    ASSERT_EQ(adjustments().size(), std::size(expect));
    for (size_t i = 0; i < std::size(expect); ++i) {
        const Adjustment& a = adjustments()[i];
        EXPECT_EQ(a.code, QLatin1Char(expect[i].code));
        if (!expect[i].parameter) {
            EXPECT_EQ(a.filter, nullptr);
            continue;
        }
        const auto* kind = TFilterManager::FilterClassByName(a.filter);
        ASSERT_NE(kind, nullptr) << a.filter;
        // The table counts parameters from 1 and Values from 0, so parameter 1 is read at index 0.
        EXPECT_EQ(kind->FilterAttr().Values.at(size_t(a.parameter - 1)).Name, expect[i].parameter)
            << expect[i].code;
    }
    EXPECT_EQ(adjustmentFor('x'), nullptr);
    EXPECT_STREQ(adjustmentFor('B')->label, "BrightNess");
}

TEST(Adjustments, TheSliderHitsEveryEndAndStartExactly)
{
    for (const Adjustment& a : adjustments())
        for (double v : {a.minimum, a.maximum, a.start})
            EXPECT_EQ(sliderValue(sliderPosition(v)), v) << a.label << " " << v;
    EXPECT_EQ(sliderValue(sliderPosition(0.01)), 0.01);
    EXPECT_EQ(sliderValue(sliderPosition(5)), 5.0);
}

TEST(Adjustments, FollowingSideKeepsProportionsHalvesToEven)
{
    struct Case {
        QSize original;
        int typed;
        bool byHeight;
        int expected;
    };
    // Width 400 of 1000 x 500 gives 400 * 500 / 1000 = 200, and height 300 gives 300 * 1000 / 500
    // = 600. From 4 x 2, width 5 gives 2.5, rounded to 2, and width 7 gives 3.5, rounded to 4. An
    // original width of 0 must yield 0 instead of a division by zero.
    const Case cases[] = {
        {{1000, 500}, 400, false, 200}, {{1000, 500}, 300, true, 600}, {{4, 2}, 5, false, 2},
        {{4, 2}, 7, false, 4},          {{3, 2}, 1, false, 1},         {{0, 5}, 10, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(followingSide(c.original, c.typed, c.byHeight), c.expected) << c.typed;
    EXPECT_EQ(roundHalfEven(2.5), 2);
    EXPECT_EQ(roundHalfEven(3.5), 4);
    EXPECT_EQ(roundHalfEven(-0.5), 0);
}

TEST(Adjustments, RotationIsClockwiseAndGrowsTheCanvas)
{
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            picture.setPixel(x, y, qRgb(255, 0, 0)); // red top-left corner
    // A quarter turn moves (x, y) to (19 - y, x), so the red pixel at (2, 2) arrives at (17, 2).
    const QImage quarter = rotatePicture(picture, 90);
    EXPECT_EQ(quarter.size(), QSize(20, 40));
    // Clockwise: the top-left corner goes to the top right.
    EXPECT_EQ(qRed(quarter.pixel(17, 2)), 255);
    EXPECT_LT(qGreen(quarter.pixel(17, 2)), 20);
    // The mask drops alpha, so only the colour is compared.
    EXPECT_EQ(quarter.pixel(2, 2) & 0xffffff, 0xffffffu);

    // At 10 degrees the bounds grow to about 42.9 x 26.6. The source has no alpha channel, so the
    // result needs a format that has one for its corners to be transparent.
    const QImage ten = rotatePicture(picture, 10);
    EXPECT_GT(ten.width(), 40);
    EXPECT_GT(ten.height(), 20);
    EXPECT_EQ(qAlpha(ten.pixel(0, 0)), 0); // the gained corner is transparent
}

TEST(Adjustments, ResizeRefusesZeroAndAnEmptyPicture)
{
    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(Qt::green);
    // The sides are taken as given, without keeping proportions: 4 x 2 becomes 5 x 2.
    EXPECT_EQ(resizedPicture(picture, {5, 2}).size(), QSize(5, 2));
    EXPECT_THROW(resizedPicture(picture, {0, 2}), std::exception);
    EXPECT_THROW(resizedPicture(picture, {5, 0}), std::exception);
    EXPECT_THROW(resizedPicture(QImage(), {5, 2}), std::exception);
}

TEST(Adjustments, InvertTwiceGivesTheColoursBack)
{
    QImage picture(7, 5, QImage::Format_ARGB32_Premultiplied);
    picture.fill(qRgb(10, 200, 99));
    const QImage once = invertPicture(picture);
    // Each channel becomes 255 minus itself: 10, 200, 99 turn into 245, 55, 156. Alpha stays at
    // 255, which qRgb sets.
    EXPECT_EQ(once.pixel(3, 3), qRgb(245, 55, 156));
    EXPECT_EQ(invertPicture(once), picture);
}
