/*
 * Table-driven checks of how a capture setting is written as text, put in order and turned into a
 * frame-rate option. The functions under test take plain values, so no camera or event loop is
 * involved.
 */
#include "platform/camera/CaptureSetting.h"

#include <gtest/gtest.h>

using namespace platform::camera;

TEST(CaptureSetting, TextShowsSizesAndShortestRate)
{
    const struct {
        VideoCaptureSetting setting;
        const char* text;
    } cases[] = {
        {{1280, 720, 30}, "1280 x 720 x 30"}, {{640, 480, 29.97002997}, "640 x 480 x 29.97"},
        {{320, 240, 7.5}, "320 x 240 x 7.5"}, {{1920, 1080, 60.0}, "1920 x 1080 x 60"},
        {{160, 120, 5}, "160 x 120 x 5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SettingText(c.setting), QString::fromUtf8(c.text)) << c.text;
}

TEST(CaptureSetting, SortPutsLargestAndFastestFirstAndDropsRepeats)
{
    // As a driver lists them: YUYV sizes small to large, then MJPEG repeating some.
    const QList<VideoCaptureSetting> listed = {
        {640, 480, 30},  {640, 480, 15}, {1280, 720, 10}, {320, 240, 30},
        {1280, 720, 30}, {640, 480, 30}, {1280, 800, 5},  {1920, 1080, 30},
    };
    // Eight entries go in and seven come out, as 640 x 480 x 30 is listed twice. Size outranks
    // rate: 1280 x 800 at 5 comes before 1280 x 720 at 30.
    const QList<VideoCaptureSetting> expected = {
        {1920, 1080, 30}, {1280, 800, 5}, {1280, 720, 30}, {1280, 720, 10},
        {640, 480, 30},   {640, 480, 15}, {320, 240, 30},
    };
    EXPECT_EQ(SortSettings(listed), expected);
    EXPECT_TRUE(SortSettings({}).isEmpty());
}

TEST(CaptureSetting, RateOptionKeepsDriverFractions)
{
    // 30000.0 / 1001 is about 29.97003; it must come back as the fraction, not shortened to 29.97.
    const struct {
        double rate;
        const char* option;
    } cases[] = {
        {30, "30"},
        {15, "15"},
        {30000.0 / 1001, "30000/1001"},
        {60000.0 / 1001, "60000/1001"},
        {24000.0 / 1001, "24000/1001"},
        {7.5, "7.5"},
        {12.5, "12.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrameRateOption(c.rate), QString::fromUtf8(c.option)) << c.rate;
}
